#include "VelmarinWidgetBundle.h"

#include <gtest/gtest.h>

#include "DueCardProvider.h"
#include "WidgetFiles.h"
#include "ui/Inspector.h"

using namespace velmarin;
using widgets::WidgetFamily;
namespace vt = velmarin::testing;

namespace {

TEST(VelmarinWidgetBundleTest, TheDueCardWidgetTheRapidReviewActivityThenTheControl) {
    auto members = VelmarinWidgetBundle::body();
    ASSERT_EQ(members.size(), 3u);
    const auto& widget = std::get<widgets::StaticConfiguration>(members[0]);
    EXPECT_EQ(widget.kind(), "DueCardWidget");
    EXPECT_EQ(widget.displayName(), "Thẻ đến hạn");
    EXPECT_EQ(widget.descriptionText(), "Thẻ sắp quên nhất theo FSRS \u2014 chạm để ôn tập.");
    EXPECT_EQ(widget.families(), (std::vector{WidgetFamily::systemSmall, WidgetFamily::systemMedium, WidgetFamily::accessoryCircular,
                                              WidgetFamily::accessoryRectangular, WidgetFamily::accessoryInline}));
    EXPECT_EQ(widget.background(), ui::Color::rgb(0.96, 0.94, 0.90, 1));
    EXPECT_EQ(std::get<widgets::ActivityConfiguration>(members[1]).attributesType(), "RapidReviewAttributes");
    EXPECT_EQ(std::get<widgets::StaticControlConfiguration>(members[2]).kind(), "app.velmarin.rapidControl");
}

TEST(VelmarinWidgetBundleTest, TheWidgetDrawsItsProvidersEntriesInTheFamilyAsked) {
    vt::WidgetFiles files;
    PassiveSnapshot::write(vt::widgetCards(2), PassiveSnapshot::kCardLimit);
    const auto widget = std::get<widgets::StaticConfiguration>(VelmarinWidgetBundle::body()[0]);
    auto timeline = widget.timeline({.family = WidgetFamily::accessoryInline});
    ASSERT_EQ(timeline.entries.size(), DueCardProvider::kEntryCount);
    ui::Inspector second{timeline.entries[1].draw(WidgetFamily::accessoryInline)};
    EXPECT_TRUE(second.hasText("猫 — con mèo"));
    ui::Inspector placeholder{widget.placeholder({}).draw(WidgetFamily::accessoryRectangular)};
    EXPECT_TRUE(placeholder.hasText("学ぶ · まなぶ"));
}

}  // namespace
