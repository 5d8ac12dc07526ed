/*
 * Checks that cutForMessage returns short text unchanged and cuts longer text after whole
 * characters, adding an ellipsis.
 */
#include "system/UnicodeText.h"

#include <gtest/gtest.h>

#include <string>

namespace velmarin::platform {
namespace {

TEST(UnicodeText, AMessageCutsWholeCharacters) {
    EXPECT_EQ(cutForMessage("ngắn"), "ngắn");
    EXPECT_EQ(cutForMessage(std::string(60, 'a')), std::string(60, 'a'));
    // With no limit given, 60 characters are kept: exactly 60 stay whole, and 100 KiB is cut back
    // to 60 plus "…".
    EXPECT_EQ(cutForMessage(std::string(100 * 1024, 'a')), std::string(60, 'a') + "…");
    EXPECT_EQ(cutForMessage("山川海空", 2), "山川…");
    EXPECT_EQ(cutForMessage("Tiếng Việt", 5), "Tiếng…") << "a precomposed letter is one character";
}

}  // namespace
}  // namespace velmarin::platform
