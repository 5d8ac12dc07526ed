// The course screens on a scripted server: replies held and released in either order, replies after
// the workspace is gone, odd and repeated identities from the server, cards with only some lines, and
// empty and unordered lesson lists.
#include <gtest/gtest.h>

#include "CourseScreensFixture.h"
#include "appmodel/Course.h"
#include "native/NativeCore.h"
#include "screens/course/LessonListView.h"
#include "ui/HtmlRenderer.h"

namespace velmarin::testing {
namespace {

// Both requests leave before either is answered; whichever answer comes first, the lesson and the
// patterns show together when both have come, and the deck only after that.
TEST_F(CourseScreensScripted, TheWorkspaceAppliesItsRepliesInOneOrderWhicheverArrivesFirst) {
    const std::string lessonPath = "courses/jlpt-n5/lessons/1", patternsPath = "patterns";
    for (const auto& [first, second] : {std::pair{patternsPath, lessonPath}, std::pair{lessonPath, patternsPath}}) {
        SCOPED_TRACE(first);
        held.rearm();
        held.hold(lessonPath, lessonBody);
        held.hold(patternsPath, patternBody);
        ui = show(InStack<LessonWorkspaceView>{{.level = "N5", .lessonNo = 1}});
        ui->render();
        const auto& s = stateOf<LessonWorkspaceView>();
        struct Seen {
            bool loading, lesson;
            std::size_t patterns, deck;
            bool operator==(const Seen&) const = default;
        };
        std::vector<Seen> seen{{s.loading, s.workspace.has_value(), s.patterns.size(), s.deck.size()}};
        const auto observer = runtime.loop().addTurnObserver([&] {
            const Seen now{s.loading, s.workspace.has_value(), s.patterns.size(), s.deck.size()};
            if (!(now == seen.back())) seen.push_back(now);
        });
        ASSERT_TRUE(serveUntilReached(2, 0));
        EXPECT_EQ(held.answered(), 0) << "both requests are out before either is answered";
        held.release(first);
        ASSERT_TRUE(serveUntilReached(2, 1));
        runtime.runUntilIdle();
        held.release(second);
        renderUntil([&] { return s.loads >= 1; });
        runtime.loop().removeTurnObserver(observer);
        EXPECT_EQ(seen, (std::vector<Seen>{{true, false, 0, 0}, {false, true, 2, 0}, {false, true, 2, 18}}));
        EXPECT_TRUE(ui->hasId("lesson-study-1"));
        ui.reset();
    }
}

// A load or a look-up answered after the screen is gone lands nowhere: nothing follows it (the deck's
// hydration, a sheet), and the next screen loads as usual. Under the sanitizers a late write into the
// gone screen's state fails here.
TEST_F(CourseScreensScripted, RepliesAfterTheWorkspaceIsGoneTouchNothing) {
    held.hold("courses/jlpt-n5/lessons/1", lessonBody);
    held.hold("patterns", patternBody);
    held.hold("kanji/search", R"([{"id":1,"ch":"人","on_yomi":"ジン","kun_yomi":"ひと","han_viet":"NHÂN","meaning_vi":"người","strokes":2,"jlpt_level":"N5"}])");
    ui = show(InStack<LessonWorkspaceView>{{.level = "N5", .lessonNo = 1}});
    ui->render();
    ASSERT_TRUE(serveUntilReached(2, 0));
    ui.reset();  // both replies are on their way
    held.release("courses/jlpt-n5/lessons/1");
    held.release("patterns");
    ASSERT_TRUE(serveUntilReached(2, 2));
    settle();
    runtime.runUntilIdle();
    EXPECT_EQ(held.requests().size(), 2u) << "nothing followed the replies";

    openLesson(1);
    EXPECT_TRUE(ui->hasId("lesson-study-1"));
    ui->tapId("lesson-tab-1");
    ui->tapId("lesson-kanji-detail-人");
    ASSERT_TRUE(serveUntilReached(3, 2));
    ui.reset();  // the look-up is on its way
    held.release("kanji/search");
    ASSERT_TRUE(serveUntilReached(3, 3));
    settle();
    runtime.runUntilIdle();
    openLesson(1);
    EXPECT_FALSE(ui->hasId("lesson-kanji-sheet")) << "the look-up opened no sheet on the next screen";
}

// Identities from the server with a quote, a space or "<", and repeated ones: every row is drawn, the
// page carries them as text, and the inspector and the scroll find them.
TEST_F(CourseScreensScripted, OddAndRepeatedIdentitiesFromTheServerAreDrawnAndFound) {
    LessonWorkspaceDTO ws;
    ws.courseId = "jlpt-n5";
    ws.lessonNo = 1;
    const std::vector<std::string> ids{"say \"hi\"", "a b", "<b>x</b>", "dup", "dup"};
    for (const std::string& id : ids) {
        LessonVocabItemDTO word;
        word.id = id;
        word.expr = "語" + id;
        word.reading = "ご";
        word.meaning = "từ";
        ws.vocab.push_back(std::move(word));
    }
    const auto related = [](std::string reading, std::string meaning) {
        RelatedWordDTO word;
        word.expression = "今日";
        word.reading = std::move(reading);
        word.meaning = std::move(meaning);
        return word;
    };
    for (const std::string ch : {"<i>", "\"", "日", "日"}) {
        LessonKanjiItemDTO kanji;
        kanji.ch = ch;
        kanji.meaning = "chữ";
        kanji.relatedWords = std::vector<RelatedWordDTO>{related("きょう", "hôm nay"), related("こんにち", "ngày nay")};
        ws.kanji.push_back(std::move(kanji));
    }
    held.answer("courses/jlpt-n5/lessons/1", ws.toJson().dump());
    held.answer("patterns", "[]");
    openLesson(1);
    const auto& s = stateOf<LessonWorkspaceView>();
    for (const std::string& id : {ids[0], ids[1], ids[2]}) {
        SCOPED_TRACE(id);
        ui->tapId("vocab-open-" + id);
        ui->render();
        EXPECT_EQ(s.expandedVocab, id);
        EXPECT_EQ(ui->host().scrollTarget(), "vocab-" + id);
        EXPECT_EQ(ui->findAll([&](const ui::Node& n) {
                        const auto* given = n.modifier<ui::mod::Id>();
                        return given && given->value == "vocab-" + id;
                    }).size(), 1u);
    }
    EXPECT_EQ(rowIds("vocab-row-dup").size(), 2u) << "both rows of a repeated id";
    std::string page = ui::HtmlRenderer().render(ui->host());
    EXPECT_EQ(page.find("<b>x</b>"), std::string::npos);
    EXPECT_NE(page.find("data-scroll=\"vocab-&lt;b&gt;x&lt;/b&gt;\""), std::string::npos);
    EXPECT_NE(page.find("data-id=\"vocab-say &quot;hi&quot;\""), std::string::npos);

    ui->tapId("lesson-tab-1");
    EXPECT_TRUE(ui->hasId("lesson-kanji-detail-<i>"));
    EXPECT_TRUE(ui->hasId("lesson-kanji-detail-\""));
    EXPECT_EQ(rowIds("lesson-kanji-detail-日").size(), 2u);
    EXPECT_EQ(ui->findAllText("ngày nay").size(), 4u) << "every related word, repeated expressions included";
    page = ui::HtmlRenderer().render(ui->host());
    EXPECT_EQ(page.find("<i>"), std::string::npos);
    EXPECT_NE(page.find("data-testid=\"lesson-kanji-detail-&quot;\""), std::string::npos);
}

// A card shows only the lines its item has: a bare grammar point is its header and meaning; a pattern
// without a formula keeps its separator, an empty furigana draws no line; a reading keeps all four parts.
TEST_F(CourseScreensScripted, CardsShowOnlyTheLinesTheirItemsHave) {
    LessonWorkspaceDTO ws;
    ws.courseId = "jlpt-n5";
    ws.lessonNo = 1;
    LessonGrammarItemDTO bare;
    bare.id = "bare";
    bare.pattern = "〜です";
    bare.meaning = "là";
    LessonGrammarItemDTO full = bare;
    full.id = "full";
    full.reading = "です";
    full.formula = "N + です";
    full.usage = "Lịch sự.";
    full.examples = {LessonGrammarExampleDTO{.ja = "学生です。", .vi = "Là học sinh."}};
    full.mnemonic = "**です** ở cuối câu";
    ws.grammar = {bare, full};
    ws.reading = LessonReadingDTO{.title = "Tự giới thiệu", .passageJa = "私はランです。", .passageVi = "", .audioText = "わたしはランです。"};
    SentencePatternDTO pattern;
    pattern.id = 7;
    pattern.patternName = "〜は〜です";
    pattern.sentenceJa = "私は学生です。";
    pattern.sentenceVi = "Tôi là học sinh.";
    pattern.furigana = "";
    held.answer("courses/jlpt-n5/lessons/1", ws.toJson().dump());
    held.answer("patterns", Json::array({pattern.toJson()}).dump());
    openLesson(1);
    const auto count = [&](const std::string& id, const std::function<bool(const ui::Node&)>& wanted) {
        std::size_t found = 0;
        const std::function<void(const ui::Node&)> walk = [&](const ui::Node& n) {
            found += wanted(n);
            for (const auto& child : n.children) walk(child.node());
        };
        walk(ui->findId(id));
        return found;
    };
    const auto dividers = [&](const std::string& id) { return count(id, [](const ui::Node& n) { return n.kind == ui::Kind::divider; }); };
    ui->tapId("lesson-tab-0");
    EXPECT_EQ(ui->texts(ui->findId("grammar-card-bare")), (std::vector<std::string>{"〜です", "là"}));
    EXPECT_EQ(dividers("grammar-card-bare"), 0u);
    EXPECT_EQ(ui->texts(ui->findId("grammar-card-full")),
              (std::vector<std::string>{"〜です", "です", "là", "N + です", "Lịch sự.", "学生です。", "Là học sinh.", "です ở cuối câu"}));
    EXPECT_EQ(dividers("grammar-card-full"), 1u);
    ui->tapId("lesson-tab-1");
    EXPECT_EQ(ui->texts(ui->findId("pattern-card-7")), (std::vector<std::string>{"〜は〜です", "私は学生です。", "Tôi là học sinh."}));
    EXPECT_EQ(dividers("pattern-card-7"), 1u);
    ui->tapId("lesson-tab-2");
    EXPECT_EQ(ui->texts(ui->findId("reading-card")), (std::vector<std::string>{"Tự giới thiệu", "Nghe", "私はランです。"}));
    EXPECT_EQ(dividers("reading-card"), 1u);
    EXPECT_EQ(count("reading-card", [](const ui::Node& n) { return n.kind == ui::Kind::text && n.text.empty(); }), 1u)
        << "the empty translation keeps its line";
}

// The list and the picker over an empty answer (the placeholders) and over lessons 3, 1, 2 with a
// repeated 2 (as sent, every row drawn).
TEST_F(CourseScreensScripted, ListAndPickerShowTheAnswerAsSentElsePlaceholders) {
    const auto lesson = [](std::int64_t n) {
        CourseLessonDTO row;
        row.lessonNo = n;
        row.title = "Bài " + std::to_string(n);
        row.vocabCount = n;
        return row.toJson();
    };
    struct Case { std::string body; std::vector<std::string> rows; };
    const Case cases[] = {
        {"[]", {}},
        {Json::array({lesson(3), lesson(1), lesson(2), lesson(2)}).dump(), {"3", "1", "2", "2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        held.answer("courses/jlpt-n5/lessons", c.body);
        std::vector<std::string> wanted = c.rows;
        if (wanted.empty())
            for (int n = 1; n <= 25; ++n) wanted.push_back(std::to_string(n));
        ui = show(InStack<LessonListView>{{.level = "N5"}});
        renderUntil([&] { return stateOf<LessonListView>().loads >= 1; });
        EXPECT_EQ(rowIds("lesson-row-"), wanted);
        ui = show(PickerHost{});
        renderUntil([&] { return ui->hasId("lesson-picker-list"); });
        EXPECT_EQ(rowIds("lesson-pick-"), wanted);
    }
}

}  // namespace
}  // namespace velmarin::testing
