// The course's drawing rules as tables: the roadmap's current level and card states, the placeholder
// lessons and a row's texts, the workspace's tabs (a stale index kept as it is), the vocabulary's
// position and jumps (canonically equal ids, the ends), a kanji's facts line and the look-up's pick.
#include "appmodel/Course.h"

#include <gtest/gtest.h>

namespace velmarin::course {
namespace {

// currentIndex matches the level text exactly, so "n3", "", "N6" and " N3" with a leading space
// all fall back to index 0 (N5), while "N1" lands on index 4, the last of five levels.
TEST(CourseRoadmap, CurrentLevelByExactTextElseN5) {
    struct Case { const char* selected; std::size_t index; };
    const Case cases[] = {{"N5", 0}, {"N4", 1}, {"N3", 2}, {"N1", 4}, {"n3", 0}, {"", 0}, {"N6", 0}, {" N3", 0}};
    for (const Case& c : cases) EXPECT_EQ(currentIndex(c.selected), c.index) << '"' << c.selected << '"';

    // N3 selected: N5 and N4 passed, N3 current, N2 and N1 to come.
    const LevelState n3[] = {LevelState::passed, LevelState::passed, LevelState::current, LevelState::upcoming,
                             LevelState::upcoming};
    // levelState(i, current) compares the level's index with the current one: lower indices are
    // passed, the equal one is current and higher ones are upcoming; with current 2, indices 0–1
    // pass and 3–4 wait.
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(levelState(i, 2), n3[i]) << i;
    EXPECT_EQ(levelDescription("N5"), "Sơ cấp — nền tảng");
    EXPECT_EQ(levelDescription("N1"), "Cao cấp — tinh thông");
    // Descriptions are looked up by exact text too, so lower case finds nothing and gives an empty
    // string.
    EXPECT_EQ(levelDescription("n5"), "");
    EXPECT_EQ(courseId("N4"), "jlpt-n4");
}

// Placeholders are lessons 1 to 25, and every fifth one (5, 10, 15, 20, 25) is a review block.
TEST(CourseLessons, PlaceholdersAndRowTexts) {
    const auto lessons = placeholderLessons();
    ASSERT_EQ(lessons.size(), 25u);
    for (std::size_t i = 0; i < lessons.size(); ++i) {
        const auto& lesson = lessons[i];
        EXPECT_EQ(lesson.lessonNo, static_cast<std::int64_t>(i + 1));
        EXPECT_EQ(lesson.isReviewBlock, lesson.lessonNo % 5 == 0) << lesson.lessonNo;
        EXPECT_EQ(lessonCounts(lesson), "0 từ · 0 kanji · 0 ngữ pháp");
        EXPECT_EQ(pickerSubtitle(lesson), std::nullopt) << "a placeholder is titled only by its number";
    }
    // lessons[3] is lesson 4 and gets its numbered heading, but lessons[4] is lesson 5, a review
    // block, so its heading is the block title.
    EXPECT_EQ(lessonHeading(lessons[3]), "Bài 4");
    EXPECT_EQ(lessonHeading(lessons[4]), "Ôn tập khối");
    EXPECT_EQ(lessonAccessibilityLabel(lessons[4]), "Ôn tập khối, bài 5");

    // A server's answer is kept as it came: order and duplicates; empty gives the placeholders.
    CourseLessonDTO three{3, "Ôn tập bài 1–2", "", 12, 5, 3, true};
    // Field order as the counts show: lesson number, title, an unchecked text, then word, kanji
    // and grammar counts, then the review-block flag.
    CourseLessonDTO one{1, "Bài 1", "", 1, 0, 0, false};
    // Duplicates and the server's order survive: {3, 1, 1} stays three lessons with lesson 3
    // first.
    const auto kept = lessonsOrPlaceholders({three, one, one});
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[0].lessonNo, 3);
    EXPECT_EQ(kept[2].lessonNo, 1);
    EXPECT_EQ(lessonsOrPlaceholders({}).size(), 25u);
    EXPECT_EQ(lessonCounts(three), "12 từ · 5 kanji · 3 ngữ pháp");
    EXPECT_EQ(lessonAccessibilityHint(three), "12 từ vựng, 5 kanji, 3 ngữ pháp");
    EXPECT_EQ(lessonHeading(three), "Ôn tập khối") << "whatever its title";
    EXPECT_EQ(pickerSubtitle(three), "Ôn tập bài 1–2");
    // A title that reads exactly "Bài 3" for lesson 3, or an empty one, gives no subtitle; the
    // same text with a trailing space is kept.
    EXPECT_EQ(pickerSubtitle(CourseLessonDTO{3, "Bài 3", "", 0, 0, 0, false}), std::nullopt);
    EXPECT_EQ(pickerSubtitle(CourseLessonDTO{3, "", "", 0, 0, 0, false}), std::nullopt);
    EXPECT_EQ(pickerSubtitle(CourseLessonDTO{3, "Bài 3 ", "", 0, 0, 0, false}), "Bài 3 ") << "compared as exact text";
}

LessonKanjiItemDTO kanjiOf(std::string ch, std::string on, std::string kun, std::int64_t strokes, std::string radical) {
    LessonKanjiItemDTO kanji;
    kanji.ch = std::move(ch);
    kanji.on = std::move(on);
    kanji.kun = std::move(kun);
    kanji.strokes = strokes;
    kanji.radical = std::move(radical);
    return kanji;
}

KanjiDTO lookedUp(std::string ch) {
    KanjiDTO kanji;
    kanji.ch = std::move(ch);
    return kanji;
}

// Word ids run "1", "2", … and grammar ids "100", "101", …; each kanji is "日" with 4 strokes; a
// reading exists only when asked for.
LessonWorkspaceDTO workspaceWith(std::size_t vocab, std::size_t kanji, std::size_t grammar, bool reading, std::size_t quiz) {
    LessonWorkspaceDTO ws;
    ws.vocab.resize(vocab);
    for (std::size_t i = 0; i < vocab; ++i) ws.vocab[i].id = std::to_string(i + 1);
    for (std::size_t i = 0; i < kanji; ++i) ws.kanji.push_back(kanjiOf("日", "", "", 4, ""));
    ws.grammar.resize(grammar);
    for (std::size_t i = 0; i < grammar; ++i) ws.grammar[i].id = std::to_string(100 + i);
    if (reading) ws.reading = LessonReadingDTO{};
    for (std::size_t i = 0; i < quiz; ++i) ws.quiz.push_back(LessonQuizDTO{});
    return ws;
}

// Tabs keep one fixed order, and each appears only when it has content. The reading tab counts 0,
// and with no workspace there are no tabs even when patterns exist.
TEST(CourseWorkspace, TabsInTheirOrderOnlyWithContent) {
    const std::vector<SentencePatternDTO> twoPatterns(2);
    struct Case { std::optional<LessonWorkspaceDTO> ws; std::vector<SentencePatternDTO> patterns; std::vector<Tab> tabs; };
    const Case cases[] = {
        {std::nullopt, twoPatterns, {}},
        {workspaceWith(0, 0, 0, false, 0), {}, {}},
        {workspaceWith(0, 0, 0, true, 0), {}, {{"Đọc hiểu", 0}}},
        {workspaceWith(12, 4, 2, true, 11), twoPatterns,
         {{"Từ vựng", 12}, {"Kanji", 4}, {"Ngữ pháp", 2}, {"Mẫu câu", 2}, {"Đọc hiểu", 0}, {"Quiz", 11}}},
        {workspaceWith(2, 0, 0, false, 1), twoPatterns, {{"Từ vựng", 2}, {"Mẫu câu", 2}, {"Quiz", 1}}},
    };
    for (const Case& c : cases) EXPECT_EQ(workspaceTabs(c.ws, c.patterns), c.tabs);
    // A count of zero drops the ", N mục" suffix from the label.
    EXPECT_EQ(tabAccessibilityLabel({"Từ vựng", 12}), "Từ vựng, 12 mục");
    EXPECT_EQ(tabAccessibilityLabel({"Đọc hiểu", 0}), "Đọc hiểu");
}

// An index beyond the current tabs (2 of 2) or below zero shows the first tab, while an index
// still in range shows whatever tab now stands there.
TEST(CourseWorkspace, AStaleTabIndexShowsTheFirstTabOrAnotherAtItsPlace) {
    const std::vector<Tab> three{{"Từ vựng", 2}, {"Mẫu câu", 2}, {"Quiz", 1}};
    const std::vector<Tab> patternsGone{{"Từ vựng", 2}, {"Quiz", 1}};
    struct Case { const std::vector<Tab>* tabs; std::int64_t tab; const char* name; };
    const Case cases[] = {{&three, 2, "Quiz"}, {&patternsGone, 2, "Từ vựng"}, {&patternsGone, 1, "Quiz"},
                          {&three, -1, "Từ vựng"}, {&three, 0, "Từ vựng"}};
    for (const Case& c : cases) EXPECT_EQ(currentTabName(*c.tabs, c.tab), c.name) << c.tab;
    EXPECT_EQ(currentTabName({}, 0), "");
}

// Ids are compared by Unicode canonical equivalence: precomposed "が" equals "か" followed by a
// combining voiced mark. An unknown id counts as position 0, and total is the list's length.
TEST(CourseWorkspace, VocabularyPositionAndJumpsStopAtTheEnds) {
    auto ws = workspaceWith(3, 0, 0, false, 0);
    ws.vocab[1].id = "が";  // precomposed
    const auto& vocab = ws.vocab;
    EXPECT_EQ(vocabPosition(vocab, "1").idx, 0);
    EXPECT_EQ(vocabPosition(vocab, "か\u3099").idx, 1) << "canonically equal ids are the same item";
    EXPECT_EQ(vocabPosition(vocab, "3").idx, 2);
    EXPECT_EQ(vocabPosition(vocab, "3").total, 3);
    EXPECT_EQ(vocabPosition(vocab, "gone").idx, 0) << "an item no longer there counts from the start";

    // Every row at once, as a drawing of the tab asks: the same positions; a repeated id stands where its
    // first item does; every row canonically equal to the expanded id is the expanded one.
    auto repeated = vocab;
    // The fourth row repeats item 1's id in decomposed form, so it takes position 1 and is also
    // expanded, and every row's total is 4.
    repeated.push_back(repeated[1]);
    repeated.back().id = "か\u3099";
    const auto rows = vocabRows(repeated, std::string("が"));
    ASSERT_EQ(rows.size(), 4u);
    const std::int64_t positions[] = {0, 1, 2, 1};
    const bool expanded[] = {false, true, false, true};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].position.idx, positions[i]) << i;
        EXPECT_EQ(rows[i].position.total, 4) << i;
        EXPECT_EQ(rows[i].expanded, expanded[i]) << i;
    }
    for (const auto& row : vocabRows(vocab, std::nullopt)) EXPECT_FALSE(row.expanded);

    // The target is the stored id at from + offset, with no clamping. For example, {-1, 2} lands
    // on index 1 and answers "が", while {1, 2} or {5, 0} fall outside the list and answer nothing.
    struct Case { std::int64_t offset, from; std::optional<std::string> target; };
    const Case cases[] = {{1, 0, "が"}, {1, 1, "3"}, {1, 2, std::nullopt}, {-1, 0, std::nullopt}, {-1, 2, "が"}, {5, 0, std::nullopt}};
    for (const Case& c : cases) EXPECT_EQ(vocabJumpTarget(vocab, c.offset, c.from), c.target) << c.from << "+" << c.offset;
    EXPECT_EQ(vocabJumpTarget({}, 1, 0), std::nullopt);
}

// Parts are joined by three spaces, an empty reading or radical is left out, and strokes always
// show, even 0. A blank " " on-reading counts as present, giving "On: " plus the blank.
TEST(CourseCards, KanjiFactsLineAndLookUpPick) {
    struct Case { LessonKanjiItemDTO kanji; const char* line; };
    const Case cases[] = {
        {kanjiOf("日", "ニチ", "ひ", 4, "日"), "On: ニチ   Kun: ひ   4 nét   Bộ 日"},
        {kanjiOf("一", "", "", 0, ""), "0 nét"},
        {kanjiOf("人", "", "ひと", 2, ""), "Kun: ひと   2 nét"},
        {kanjiOf("人", " ", "", 2, ""), "On:     2 nét"},  // a blank is not empty
    };
    for (const Case& c : cases) EXPECT_EQ(readingChips(c.kanji), c.line);

    const KanjiDTO sun = lookedUp("日"), moon = lookedUp("月");
    // An empty result list gives nothing, a matching character is preferred, and otherwise the
    // first result is picked.
    EXPECT_EQ(pickLookedUpKanji({}, "日"), std::nullopt);
    EXPECT_EQ(pickLookedUpKanji({moon, sun}, "日")->ch, "日");
    EXPECT_EQ(pickLookedUpKanji({moon}, "日")->ch, "月") << "the first result when none matches";
}

TEST(CourseCards, ALessonsDeckCarriesItsLevel) {
    const auto ws = workspaceWith(2, 1, 1, true, 3);
    const auto deck = lessonDeck(ws, "N3");
    // Four cards match the two words, one kanji and one grammar point together (2 + 1 + 1), and
    // each one carries the level passed in.
    ASSERT_EQ(deck.size(), 4u);
    for (const Card& card : deck) EXPECT_EQ(card.level, "N3") << card.itemKey;
}

}  // namespace
}  // namespace velmarin::course
