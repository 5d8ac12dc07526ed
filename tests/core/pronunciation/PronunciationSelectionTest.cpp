#include "pronunciation/PronunciationSelection.h"

#include <gtest/gtest.h>

using namespace velmarin;

namespace {
std::vector<int> ids(const std::vector<PracticeItem>& items) {
    std::vector<int> out;
    for (const PracticeItem& item : items) out.push_back(item.id);
    return out;
}
const PracticeItem& item(int id) { return PracticeBank::items()[static_cast<std::size_t>(id - 1)]; }
}  // namespace

TEST(PronunciationSelection, StartsOnEveryItemWithTheFirstPractised) {
    const PronunciationSelection selection;
    EXPECT_EQ(selection.category(), "Tất cả");
    EXPECT_EQ(ids(selection.filtered()), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
    EXPECT_EQ(selection.cardInputs(), (PracticeCardInputs{.kanji = "切手", .kana = "きって", .meaning = "Con tem bưu chính",
                                                          .tip = item(1).tip, .pitchNumber = 0}));
}

TEST(PronunciationSelection, EachChipListsItsItemsAndSelectsTheFirst) {
    struct Case { const char* chip; std::vector<int> row; int selected; };
    const Case cases[] = {
        {"Âm Ngắt (っ)", {1, 2, 3, 4}, 1},
        {"Trường Âm (ー)", {5, 6, 7}, 5},
        {"Pitch Accent", {8, 9, 10, 11}, 8},
        {"Hội Thoại", {12, 13}, 12},
        {"Tất cả", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, 1},
    };
    PronunciationSelection selection;
    selection.chooseItem(item(6));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chip);
        selection.chooseCategory(c.chip);
        EXPECT_EQ(ids(selection.filtered()), c.row);
        EXPECT_EQ(selection.selected().id, c.selected);
    }
    // A name no item carries lists nothing and keeps what was chosen.
    selection.chooseItem(item(10));
    selection.chooseCategory("Không có");
    EXPECT_TRUE(selection.filtered().empty());
    EXPECT_EQ(selection.selected().id, 10);
}

TEST(PronunciationSelection, PitchAccentThenItemThenAllSelectsTheFirstAgain) {
    PronunciationSelection selection;
    selection.chooseCategory("Pitch Accent");
    selection.chooseItem(item(10));
    EXPECT_EQ(selection.cardInputs().kanji, "箸");
    EXPECT_EQ(selection.cardInputs().pitchNumber, 1);
    selection.chooseCategory("Tất cả");
    EXPECT_EQ(selection.selected().id, 1);
}

TEST(PronunciationSelection, OwnTextIsTrimmedKeptAndPractisedWithoutItemDetails) {
    PronunciationSelection selection;
    selection.chooseCategory("Pitch Accent");
    selection.chooseItem(item(11));
    selection.chooseCategory("Tự nhập");
    EXPECT_TRUE(selection.ownTextMode());
    EXPECT_TRUE(selection.filtered().empty());
    EXPECT_EQ(selection.selected().id, 11) << "own-text mode keeps the hidden selection";
    EXPECT_EQ(selection.cardInputs(), (PracticeCardInputs{.ownText = true, .notice = PronunciationSelection::kEmptyOwnText}));

    struct Case { const char* typed; const char* target; std::optional<std::string> notice; };
    const Case cases[] = {
        {"  こんにちは ", "こんにちは", std::nullopt},
        {"\t\u3000せんせい\u3000", "せんせい", std::nullopt},  // the ideographic space of a Japanese keyboard
        {"   ", "", PronunciationSelection::kEmptyOwnText},
        {"こん\nにちは\n", "こん\nにちは\n", std::nullopt},  // line breaks are not blanks here
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        selection.setCustomText(c.typed);
        EXPECT_EQ(selection.cardInputs(), (PracticeCardInputs{.kanji = c.target, .kana = c.target, .ownText = true, .notice = c.notice}));
    }

    selection.setCustomText("  こんにちは ");
    selection.chooseCategory("Hội Thoại");
    EXPECT_FALSE(selection.cardInputs().ownText);
    EXPECT_EQ(selection.cardInputs().kana, "はじめまして");
    selection.chooseCategory("Tự nhập");
    EXPECT_EQ(selection.customText(), "  こんにちは ") << "the typed text comes back as typed";
    EXPECT_EQ(selection.targetKana(), "こんにちは");
}

// Only Japanese gets a pitch verdict: anything else (Vietnamese, Latin, emoji, mixed) is named as not
// practisable rather than analysed as though it were kana.
TEST(PronunciationSelection, OwnTextThatIsNotJapaneseHasANotice) {
    PronunciationSelection selection;
    selection.chooseCategory("Tự nhập");
    struct Case { const char* typed; std::optional<std::string> notice; };
    const Case cases[] = {
        {"カタカナー", std::nullopt},
        {"日々の勉強", std::nullopt},
        {"ｶﾀｶﾅ", std::nullopt},
        {"か\u3099", std::nullopt},  // が with a combining voicing mark
        {"はし はし", std::nullopt},
        {"xin chào", PronunciationSelection::kNotJapanese},
        {"Tiếng Việt", PronunciationSelection::kNotJapanese},
        {"😀", PronunciationSelection::kNotJapanese},
        {"こんにちは😀", PronunciationSelection::kNotJapanese},
        {"はし1", PronunciationSelection::kNotJapanese},
        {"\xff\xfe", PronunciationSelection::kNotJapanese},
        {"", PronunciationSelection::kEmptyOwnText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        selection.setCustomText(c.typed);
        EXPECT_EQ(selection.cardInputs().notice, c.notice);
    }
}

// A pasted page of text keeps its first characters only: whole characters, never a broken sequence.
TEST(PronunciationSelection, OwnTextKeepsItsFirstSixteenCharacters) {
    PronunciationSelection selection;
    std::string many;
    for (int i = 0; i < 2000; ++i) many += "あ";
    selection.setCustomText(many);
    std::string sixteen;
    for (std::size_t i = 0; i < PronunciationSelection::kOwnTextLimit; ++i) sixteen += "あ";
    EXPECT_EQ(selection.customText(), sixteen);
    std::string voiced;
    for (int i = 0; i < 20; ++i) voiced += "か\u3099";
    selection.setCustomText(voiced);
    EXPECT_EQ(selection.customText(), voiced.substr(0, 16 * std::string("か\u3099").size()));
    selection.setCustomText("こんにちは");
    EXPECT_EQ(selection.customText(), "こんにちは");
}
