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
        // Japanese text is written with its punctuation and spaces.
        {"はい。", std::nullopt},
        {"はい、そうです。", std::nullopt},
        {"「おはよう」と言った", std::nullopt},
        {"すごい！本当？", std::nullopt},
        {"ええと…", std::nullopt},
        {"はい! そうです.", std::nullopt},
        {"今日は　いい天気", std::nullopt},  // the ideographic space between words
        {"こんにちは\u00a0せんせい", std::nullopt},  // a no-break space from a pasted page
        {"。、！", PronunciationSelection::kEmptyOwnText},  // marks alone say nothing
        {"xin chào。", PronunciationSelection::kNotJapanese},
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

// A text past the limit is kept whole, as typed, and the learner is told it is too long and by how
// much; at the limit it is practised. Characters are what the learner sees (か and its voicing mark are one).
TEST(PronunciationSelection, OwnTextPastTheLimitIsKeptWholeAndToldSo) {
    PronunciationSelection selection;
    selection.chooseCategory("Tự nhập");
    const auto repeated = [](const std::string& piece, std::size_t times) {
        std::string out;
        for (std::size_t i = 0; i < times; ++i) out += piece;
        return out;
    };
    struct Case { std::string typed; std::optional<std::string> notice; };
    const std::size_t limit = PronunciationSelection::kOwnTextLimit;
    const Case cases[] = {
        {repeated("あ", limit), std::nullopt},
        {repeated("か\u3099", limit), std::nullopt},
        {"  " + repeated("あ", limit) + "  ", std::nullopt},  // the trimmed blanks are not counted
        {repeated("あ", limit + 1), PronunciationSelection::tooLongNotice(limit + 1)},
        {"きょうはいいてんきですね。とうきょうへいきます", PronunciationSelection::tooLongNotice(23)},
        {repeated("か\u3099", 2000), PronunciationSelection::tooLongNotice(2000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.substr(0, 60));
        selection.setCustomText(c.typed);
        EXPECT_EQ(selection.customText(), c.typed) << "the text stays as typed";
        const PracticeCardInputs inputs = selection.cardInputs();
        EXPECT_EQ(inputs.kanji, selection.targetKana()) << "the heading holds the whole text";
        EXPECT_EQ(inputs.notice, c.notice);
    }
    EXPECT_EQ(PronunciationSelection::tooLongNotice(24), "Văn bản có 24 ký tự, quá giới hạn 16 ký tự: hãy rút ngắn để luyện.");
}
