#include <gtest/gtest.h>

#include "models/ItemKey.h"

namespace velmarin {
namespace {

// The vault, the sync, the widget drain, the deck and the card's save button all read keys through
// this one split, so an odd key must mean one thing to all of them.
TEST(ItemKey, SplitsAtTheFirstColonWithBothSidesPresent) {
    struct Case {
        const char* itemKey;
        std::optional<ItemKeyParts> parts;
    };
    const Case cases[] = {
        {"vocab:42", ItemKeyParts{"vocab", "42"}},
        {"kanji:日", ItemKeyParts{"kanji", "日"}},
        {"vocab:a:b", ItemKeyParts{"vocab", "a:b"}},
        {"vocab::x", ItemKeyParts{"vocab", ":x"}},
        {"phrase:7", ItemKeyParts{"phrase", "7"}},  // a type no card has still splits; callers judge it
        {"vocab", std::nullopt},
        {"vocab:", std::nullopt},
        {":42", std::nullopt},
        {"::a:b", std::nullopt},  // an empty type is no type, whatever follows
        {"::", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.itemKey);
        EXPECT_EQ(splitItemKey(c.itemKey), c.parts);
    }
}

}  // namespace
}  // namespace velmarin
