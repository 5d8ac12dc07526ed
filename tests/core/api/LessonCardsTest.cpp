/*
 * Tests decoding a lesson workspace from JSON and turning it into study cards. Decoding is strict:
 * a missing list, a wrong type, an item missing a field or an out-of-range quiz answer throws
 * wire::DecodeError. An absent or null reading is accepted. deckCards orders vocabulary, then
 * kanji, then grammar, with item keys prefixed by kind, and each kind treats empty optional fields
 * in its own way.
 */
#include <gtest/gtest.h>

#include "TestRuntime.h"
#include "api/LessonDTOs.h"

namespace velmarin::testing {
namespace {

// Parses and decodes in one step. Any DecodeError propagates to the caller.
LessonWorkspaceDTO workspace(const std::string& json) { return LessonWorkspaceDTO::fromJson(Json::parse(json)); }

// Header fields shared by every workspace below. It has no braces, so cases can splice lists after
// it.
const std::string kHead = R"("course_id":"jlpt-n5","lesson_no":1,"title":"T","description_vi":"D","is_review_block":false)";

// Each case only records whether decoding threw. ok says whether it should succeed.
TEST(LessonWorkspace, StrictDecoding) {
    struct Case {
        std::string json;
        bool ok;
        const char* why;
    };
    const std::string lists = R"("vocab":[],"kanji":[],"grammar":[],"quiz":[])";
    // The two quiz cases bound the answer: with two options, correct 1 passes and 2 fails.
    const Case cases[] = {
        {"{" + kHead + "," + lists + "}", true, "no reading"},
        {"{" + kHead + "," + lists + R"(,"reading":null})", true, "null reading"},
        {"{" + kHead + R"(,"vocab":[],"kanji":[],"grammar":[]})", false, "no quiz"},
        {R"({"course_id":"c","lesson_no":"1","title":"T","description_vi":"D","is_review_block":false,)" + lists + "}",
         false, "lesson_no as a string"},
        {R"({"course_id":"c","lesson_no":1,"title":"T","description_vi":"D","is_review_block":1,)" + lists + "}", false,
         "is_review_block as 1"},
        {"{" + kHead + R"(,"vocab":[],"kanji":[{"ch":"学","hv":"","on":"","kun":"","strokes":8,"radical":"子","meaning":"học"}],"grammar":[],"quiz":[]})",
         false, "kanji item without mnemonic"},
        {"{" + kHead + R"(,"vocab":[],"kanji":[],"grammar":[],"quiz":[{"q":"?","options":["a","b"],"correct":2,"explain":""}]})",
         false, "quiz answer past its options"},
        {"{" + kHead + R"(,"vocab":[],"kanji":[],"grammar":[],"quiz":[{"q":"?","options":["a","b"],"correct":1,"explain":""}]})",
         true, "quiz answer in range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        bool decoded = true;
        try {
            workspace(c.json);
        } catch (const wire::DecodeError&) {
            decoded = false;
        }
        EXPECT_EQ(decoded, c.ok);
    }
}

// New cards get the memory state of a new card as of the test runtime's current time.
TEST(LessonCards, DeckOrderAndFields) {
    TestRuntime runtime;
    auto lesson = workspace("{" + kHead + R"(,
        "vocab":[{"id":"7","expr":"学生","reading":"がくせい","hv":"","meaning":"học sinh","ex_ja":"","ex_vi":"","mnemonic":""},
                 {"id":"8","expr":"先生","reading":"せんせい","hv":"TIÊN SINH","meaning":"giáo viên","ex_ja":"先生です。","ex_vi":"Là thầy.","pos":null}],
        "kanji":[{"ch":"学","hv":"HỌC","on":"ガク","kun":"まなぶ","strokes":8,"radical":"子","meaning":"học","mnemonic":""}],
        "grammar":[{"id":"101","pattern":"〜は〜です","meaning":"A là B","usage":"","formula":"","examples":[{"ja":"","vi":"x"},{"ja":"b","vi":"y"}]},
                   {"id":"102","pattern":"〜ませんか","meaning":"rủ","usage":"","formula":"","examples":[],"reading":"ませんか"}],
        "quiz":[]})");
    auto deck = lesson.deckCards();
    ASSERT_EQ(deck.size(), 5u);
    std::vector<std::string> keys;
    for (const Card& card : deck) keys.push_back(card.itemKey);
    EXPECT_EQ(keys, (std::vector<std::string>{"vocab:7", "vocab:8", "kanji:学", "grammar:101", "grammar:102"}));

    // For vocabulary, an empty hv and ex_ja become absent, but an empty mnemonic stays an empty
    // string. A null pos is absent, and level stays empty.
    const Card& plain = deck[0];
    EXPECT_FALSE(plain.hanViet);
    EXPECT_FALSE(plain.exampleJa);
    EXPECT_EQ(plain.mnemonic, "");  // an empty vocabulary mnemonic stays
    EXPECT_TRUE(plain.glossI18n.empty());
    EXPECT_EQ(plain.level, "");
    EXPECT_EQ(plain.memory, MemoryState::newState(runtime.now()));
    EXPECT_EQ(deck[1].exampleVi, "Là thầy.");
    EXPECT_FALSE(deck[1].pos);

    // The kanji reading is the kun reading, then a separator, then the on reading.
    EXPECT_EQ(deck[2].reading, "まなぶ \u30FB ガク");
    EXPECT_FALSE(deck[2].mnemonic);  // an empty kanji mnemonic is dropped
    // Grammar keeps the first example's Japanese even when it is empty. No examples means no
    // exampleJa. A missing reading becomes an empty string.
    EXPECT_EQ(deck[3].exampleJa, "");   // the first example is kept even when empty
    EXPECT_EQ(deck[3].reading, "");
    EXPECT_FALSE(deck[4].exampleJa);
    EXPECT_EQ(deck[4].reading, "ませんか");
}

// Only non-empty parts are joined, and the separator appears only when both are present. Both
// empty give an empty reading.
TEST(LessonCards, KanjiReadingJoinsWhatIsThere) {
    struct Case {
        const char *kun, *on, *expected;
    };
    for (const Case& c : {Case{"まなぶ", "ガク", "まなぶ \u30FB ガク"}, Case{"", "ガク", "ガク"}, Case{"まなぶ", "", "まなぶ"},
                          Case{"", "", ""}}) {
        LessonKanjiItemDTO item;
        item.ch = "学";
        item.kun = c.kun;
        item.on = c.on;
        EXPECT_EQ(item.card().reading, c.expected);
    }
}

}  // namespace
}  // namespace velmarin::testing
