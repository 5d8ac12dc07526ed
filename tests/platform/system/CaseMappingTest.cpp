/*
 * Checks that lowercased and uppercased apply Unicode's default case mappings regardless of the
 * machine's locale, and return text that is not UTF-8 unchanged.
 */
#include <gtest/gtest.h>

#include "system/CaseMapping.h"

using namespace velmarin::platform;

TEST(CaseMapping, DefaultMappingsWhateverTheMachinesLanguage) {
    struct Case { const char *text, *lower, *upper; };
    // The Japanese kana has no case and stays as it is; the empty text maps to empty.
    const Case cases[] = {
        {"Thể khả năng", "thể khả năng", "THỂ KHẢ NĂNG"},
        {"Thể た", "thể た", "THỂ た"},
        {"To Eat", "to eat", "TO EAT"},
        {"Istanbul", "istanbul", "ISTANBUL"},  // no Turkish dotted capital I
        {"straße", "straße", "STRASSE"},      // one letter upper-cases to two
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(lowercased(c.text), c.lower);
        EXPECT_EQ(uppercased(c.text), c.upper);
    }
    EXPECT_EQ(uppercased("a\xFF"), "a\xFF") << "text that is not UTF-8 comes back as it was";
}
