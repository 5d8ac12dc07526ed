#include "RapidReviewControl.h"

#include <gtest/gtest.h>

#include "WidgetIntents.h"

using namespace velmarin;

namespace {

// The control's button runs an intent the extension also offers by name (`velmarin-widget intent`), and
// run either way it opens the same place.
TEST(RapidReviewControlTest, ItsIntentRunsByNameFromTheExtensionAndOpensWhatTheButtonOpens) {
    const auto control = RapidReviewControl::body();
    const auto byName = widgetIntents().make(control.action().name(), {});
    ASSERT_TRUE(byName) << byName.error().message;
    EXPECT_EQ(byName->perform(), control.action().perform());
    EXPECT_TRUE(control.action().perform().openURL) << "the button opens the application";
}

}  // namespace
