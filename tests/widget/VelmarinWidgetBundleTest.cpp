/*
 * Checks that the first widget in VelmarinWidgetBundle::body() is a static configuration. Its
 * timeline, built from a two-card snapshot, should hold DueCardProvider::kEntryCount entries drawn
 * in the family that was asked for. Its placeholder should draw a fixed card that does not come
 * from the snapshot.
 */
#include "VelmarinWidgetBundle.h"

#include <gtest/gtest.h>

#include "DueCardProvider.h"
#include "WidgetFiles.h"
#include "ui/Inspector.h"

using namespace velmarin;
using widgets::WidgetFamily;
namespace vt = velmarin::testing;

namespace {

TEST(VelmarinWidgetBundleTest, TheWidgetDrawsItsProvidersEntriesInTheFamilyAsked) {
    vt::WidgetFiles files;
    PassiveSnapshot::write(vt::widgetCards(2), PassiveSnapshot::kCardLimit);
    const auto widget = std::get<widgets::StaticConfiguration>(VelmarinWidgetBundle::body()[0]);
    auto timeline = widget.timeline({.family = WidgetFamily::accessoryInline});
    ASSERT_EQ(timeline.entries.size(), DueCardProvider::kEntryCount);
    // Both helper cards read 猫 and con mèo, so any entry index shows the same line.
    ui::Inspector second{timeline.entries[1].draw(WidgetFamily::accessoryInline)};
    EXPECT_TRUE(second.hasText("猫 — con mèo"));
    ui::Inspector placeholder{widget.placeholder({}).draw(WidgetFamily::accessoryRectangular)};
    EXPECT_TRUE(placeholder.hasText("学ぶ · まなぶ"));
}

}  // namespace
