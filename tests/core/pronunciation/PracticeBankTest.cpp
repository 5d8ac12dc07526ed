/*
 * Pins the fixed practice bank: its category chips in order, its thirteen items with four of them
 * spelled out field by field, and how an item's pitch label becomes a number. The last test calls
 * pitchNumber on a default-built item with only the label set, so the label text alone decides the
 * result.
 */
#include "pronunciation/PracticeBank.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace velmarin;

TEST(PracticeBank, CategoriesAndItemsAsTabled) {
    EXPECT_EQ(PracticeBank::categories(),
              (std::vector<std::string>{"Tất cả", "Âm Ngắt (っ)", "Trường Âm (ー)", "Pitch Accent", "Hội Thoại", "Tự nhập"}));
    const auto& items = PracticeBank::items();
    // ASSERT ends the test here, because the indexed checks below would read past a shorter list.
    ASSERT_EQ(items.size(), 13u);
    EXPECT_EQ(items.front(), (PracticeItem{1, "Âm Ngắt (っ)", "切手", "きって", "kitte", "Con tem bưu chính", "Heiban [0]",
                                           "Giữ khoảng lặng đúng 1 phách ở âm ngắt [っ], không đọc dính liền."}));
    EXPECT_EQ(items[4], (PracticeItem{5, "Trường Âm (ー)", "お祖母さん", "おばあさん", "obaasan", "Bà cụ (Trường âm)", "Nakadaka [2]",
                                      "Kéo dài âm [ば] đúng 2 phách để không bị nhầm với [おばさん - Cô/Dì]."}));
    EXPECT_EQ(items[10], (PracticeItem{11, "Pitch Accent", "橋", "はし", "hashi (Cây cầu)", "Cây cầu bắc qua sông", "Odaka [2] (L-H)",
                                       "Thấp ở [は], cao ở [し]."}));
    EXPECT_EQ(items.back(), (PracticeItem{13, "Hội Thoại", "ありがとうございます", "ありがとうございます", "arigatou gozaimasu",
                                          "Xin chân thành cảm ơn", "Nakadaka [2]", "Trường âm ở [とう], giữ âm điệu trang trọng, lịch sự."}));
    // Ids run 1…13; every item sits in a real category, never "Tất cả" or "Tự nhập".
    const auto& categories = PracticeBank::categories();
    for (std::size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(items[i].kanji);
        EXPECT_EQ(items[i].id, int(i) + 1);
        const auto at = std::find(categories.begin(), categories.end(), items[i].category);
        ASSERT_NE(at, categories.end());
        // Position is checked, not text: begin() is the first chip and end() - 1 the last, so
        // reordering the chips changes which names are excluded.
        EXPECT_NE(at, categories.begin());
        EXPECT_NE(at, categories.end() - 1);
    }
}

TEST(PracticeBank, EveryItemYieldsTheNumberItsLabelShows) {
    // One number per item in id order, each the digits inside the label's last brackets: item 1
    // "Heiban [0]" gives 0, item 5 "Nakadaka [2]" gives 2.
    const int expected[] = {0, 0, 0, 1, 2, 0, 2, 1, 0, 1, 2, 4, 2};
    const auto& items = PracticeBank::items();
    for (std::size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(items[i].pitch);
        EXPECT_EQ(items[i].pitchNumber(), expected[i]);
    }
}

TEST(PracticeItemPitchNumber, LastBracketsSignAndDigitsOnly) {
    struct Case { const char* pitch; std::optional<int> number; };
    // Only the text between the last "[" and the last "]" is read: at most one leading sign, then
    // one or more ASCII digits and nothing else, within int range; so "[2147483648]", "[+-1]" and
    // "[2a]" give nothing.
    const Case cases[] = {
        {"Heiban [0]", 0},
        {"Atamadaka [1] (H-L)", 1},
        {"Odaka [2] (L-H)", 2},
        {"Nakadaka", std::nullopt},      // no brackets
        {"Nakadaka []", std::nullopt},   // empty
        {"Nakadaka [ 2]", std::nullopt}, // a space does not parse
        {"x] [3", std::nullopt},         // the last "[" stands after the last "]"
        {"[1] [2]", 2},                  // the last pair
        {"[+3]", 3},
        {"[-1]", -1},
        {"[+]", std::nullopt},
        {"[-]", std::nullopt},
        {"[+-1]", std::nullopt},
        {"[2a]", std::nullopt},
        {"[２]", std::nullopt},          // a full-width digit is not 0 to 9
        {"[2147483647]", 2147483647},
        {"[-2147483648]", -2147483648},
        {"[2147483648]", std::nullopt},  // does not fit
        {"[99999999999999999999999]", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pitch);
        PracticeItem item;
        item.pitch = c.pitch;
        EXPECT_EQ(item.pitchNumber(), c.number);
    }
}
