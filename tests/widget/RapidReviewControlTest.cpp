#include "RapidReviewControl.h"

#include <gtest/gtest.h>

using namespace velmarin;

namespace {

TEST(RapidReviewControlTest, OneButtonRunningLaunchRapidWhichOpensTheRapidReview) {
    auto control = RapidReviewControl::body();
    EXPECT_EQ(control.kind(), "app.velmarin.rapidControl");
    EXPECT_EQ(control.title(), "Lướt nhanh");
    EXPECT_EQ(control.systemImage(), "forward.frame.fill");
    EXPECT_EQ(control.displayNameText(), "Lướt nhanh");
    EXPECT_EQ(control.descriptionText(), "Bắt đầu duyệt từ vựng tự động.");
    EXPECT_EQ(control.action().name(), "LaunchRapidIntent");
    EXPECT_EQ(control.action().title(), "Lướt nhanh");
    EXPECT_TRUE(control.action().values().empty());
    EXPECT_EQ(control.action().perform(), (intents::IntentResult{.openURL = "velmarin://rapid"}));
}

}  // namespace
