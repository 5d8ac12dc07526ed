// The course screens in the inspector over an AppModel on the local study server: the roadmap over
// levels, the lesson list (loading again back from a lesson) and the picker over the server's answers
// and over no server, the picker as scripted steps, and the lesson workspace: its tabs and links, a kanji's look-up, what each listen
// speaks, the vocabulary's expansion and scroll, a study trip and back, the quiz kept while the lesson
// is open, and a reload that fails; levels a learner could not have meant.
#include <gtest/gtest.h>

#include <algorithm>

#include "CourseScreensFixture.h"
#include "appmodel/Course.h"
#include "models/JLPTLevel.h"
#include "native/NativeCore.h"
#include "screens/course/CourseView.h"
#include "screens/course/LessonListView.h"
#include "shell/design/VLTheme.h"
#include "system/TextEscaping.h"
#include "ui/HtmlRenderer.h"

namespace velmarin::testing {
namespace {

TEST_F(CourseScreens, TheRoadmapLinksPassedAndCurrentLevelsToTheirOwnLists) {
    struct Case { const char* selected; std::vector<std::string> linked; std::size_t sealDots; };
    const Case cases[] = {{"N5", {"N5"}, 1}, {"N3", {"N5", "N4", "N3"}, 3}, {"N1", {"N5", "N4", "N3", "N2", "N1"}, 5},
                          {"n3", {"N5"}, 1}, {"", {"N5"}, 1}};
    for (const Case& c : cases) {
        model->selectLevel(c.selected);
        ui = show(InStack<CourseView>{});
        std::vector<std::string> linked;
        for (JLPTLevel level : kAllJLPTLevels)
            if (ui->findId("course-level-" + levelText(level)).kind == ui::Kind::navigationLink) linked.push_back(levelText(level));
        EXPECT_EQ(linked, c.linked) << c.selected;
        EXPECT_EQ(ui->findAllText("Đang học").size(), 1u) << c.selected;
        std::size_t seal = 0;
        for (int i = 0; i < 5; ++i)
            if (ui->findId("course-dot-" + std::to_string(i)).as<ui::ShapeData>().fill == VLColor::seal) ++seal;
        EXPECT_EQ(seal, c.sealDots) << c.selected;
        std::size_t sealLinks = 0;
        for (int i = 0; i < 4; ++i)
            if (ui->findId("course-link-" + std::to_string(i)).as<ui::ShapeData>().fill == VLColor::seal) ++sealLinks;
        EXPECT_EQ(sealLinks, c.sealDots - 1) << c.selected;
    }
    // The N4 card opens N4's list while N2 is selected.
    model->selectLevel("N2");
    ui = show(InStack<CourseView>{});
    ui->tapId("course-level-N4");
    renderUntil([&] { return ui->hasId("lesson-list"); });
    EXPECT_EQ(requestsTo("courses/jlpt-n4/lessons"), 1u);
}

// A sighted learner reads what is awaited: each course load shows its text under the spinner.
TEST_F(CourseScreens, EachLoadingViewShowsItsText) {
    ui = show(InStack<LessonListView>{{.level = "N5"}});
    EXPECT_EQ(ui->texts(ui->findId("lessons-loading")), std::vector<std::string>{"Đang tải lộ trình…"});
    renderUntil([&] { return stateOf<LessonListView>().loads >= 1; });
    ui = show(PickerHost{});
    EXPECT_EQ(ui->texts(ui->findId("picker-loading")), std::vector<std::string>{"Đang tải danh sách bài…"});
    renderUntil([&] { return ui->hasId("lesson-picker-list"); });
    ui = show(InStack<LessonWorkspaceView>{{.level = "N5", .lessonNo = 2}});
    EXPECT_EQ(ui->texts(ui->findId("lesson-loading")), std::vector<std::string>{"Đang tải bài học…"});
    renderUntil([&] { return stateOf<LessonWorkspaceView>().loads >= 1; });
}

TEST_F(CourseScreens, TheLessonListShowsTheServersLessonsElsePlaceholders) {
    ui = show(InStack<LessonListView>{{.level = "N5"}});
    renderUntil([&] { return stateOf<LessonListView>().loads >= 1; });
    EXPECT_EQ(rowIds("lesson-row-"), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
    // Every lesson listed has a title and content: none is an empty shell.
    EXPECT_EQ(ui->texts(ui->findId("lesson-row-4")), (std::vector<std::string>{"4", "Bài 4", "7 từ · 4 kanji · 2 ngữ pháp"}));
    EXPECT_EQ(ui->texts(ui->findId("lesson-row-5")), (std::vector<std::string>{"5", "Bài 5", "6 từ · 2 kanji · 2 ngữ pháp"}));
    EXPECT_EQ(ui->texts(ui->findId("lesson-row-3")), (std::vector<std::string>{"3", "Ôn tập khối", "2 từ · 0 kanji · 0 ngữ pháp"}));
    EXPECT_EQ(ui->texts(ui->findId("lesson-row-1")).at(1), "Bài 1");

    server.reset();
    ui = show(InStack<LessonListView>{{.level = "N5"}});
    renderUntil([&] { return stateOf<LessonListView>().loads >= 1; });
    const auto rows = rowIds("lesson-row-");
    ASSERT_EQ(rows.size(), 25u);
    EXPECT_EQ(ui->texts(ui->findId("lesson-row-10")), (std::vector<std::string>{"10", "Ôn tập khối", "0 từ · 0 kanji · 0 ngữ pháp"}));
    EXPECT_FALSE(ui->hasText("Lỗi")) << "no error is shown";
}

// Back from a lesson the list is shown again and asks again: placeholders left by a server that was
// down give way to the lessons once it is back.
TEST_F(CourseScreens, BackFromALessonTheListLoadsAgain) {
    stopServer();
    ui = show(InStack<LessonListView>{{.level = "N5"}});
    const auto& s = stateOf<LessonListView>();
    renderUntil([&] { return s.loads >= 1; });
    ASSERT_EQ(rowIds("lesson-row-").size(), 25u);
    ui->tapId("lesson-row-2");
    renderUntil([&] { return ui->hasId("lesson-failed"); });
    EXPECT_EQ(s.loads, 1u) << "covered, the list does not load";
    startServer();
    ui->host().back(ui->find(ui::Kind::navigationStack).key);
    renderUntil([&] { return s.loads >= 2; });
    EXPECT_EQ(rowIds("lesson-row-"), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
    EXPECT_EQ(ui->texts(ui->findId("lesson-row-4")).at(2), "7 từ · 4 kanji · 2 ngữ pháp");
    settle();
    EXPECT_EQ(s.loads, 2u) << "one load for one return";
}

TEST_F(CourseScreens, ThePickerHandsOverAHydratedDeckOnceThenCloses) {
    std::vector<std::pair<std::int64_t, std::vector<Card>>> picks;
    ui = show(PickerHost{.onPick = [&](std::int64_t n, std::vector<Card> cards) { picks.emplace_back(n, std::move(cards)); }});
    renderUntil([&] { return ui->hasId("lesson-pick-1"); });
    EXPECT_EQ(ui->sheets().at(0)->detents, LessonPickerSheet::kDetents);
    const auto cancelling = ui->findAll([](const ui::Node& n) {
        const auto* toolbar = n.modifier<ui::mod::Toolbar>();
        return toolbar && toolbar->placement == ui::ToolbarPlacement::cancellationAction;
    });
    ASSERT_EQ(cancelling.size(), 1u) << "\"Đóng\" is the sheet's cancellation action";
    EXPECT_EQ(cancelling[0]->modifier<ui::mod::Toolbar>()->items.at(0).node().text, "Đóng");
    EXPECT_TRUE(ui->hasText("Chào hỏi và giới thiệu")) << "a title other than its number is the subtitle";
    EXPECT_FALSE(ui->hasText("Bài 4 ")) << "lesson 4 is titled by its number only";

    ui->tapId("lesson-pick-1");
    ui->render();
    EXPECT_TRUE(ui->hasId("lesson-pick-spinner"));
    EXPECT_TRUE(ui->findId("lesson-pick-2").modifier<ui::mod::Disabled>()->disabled) << "one pick at a time";
    ui->tapId("lesson-pick-2");
    renderUntil([&] { return !picks.empty(); });
    settle();
    ui->render();
    ASSERT_EQ(picks.size(), 1u);
    EXPECT_EQ(picks[0].first, 1);
    ASSERT_EQ(picks[0].second.size(), 18u);
    EXPECT_EQ(picks[0].second.front().level, "N5");
    EXPECT_TRUE(ui->sheets().empty());
}

TEST_F(CourseScreens, APickWithoutCardsRaisesTheAlertAndRetriesTheSameLesson) {
    std::vector<std::int64_t> picked;
    ui = show(PickerHost{.onPick = [&](std::int64_t n, std::vector<Card>) { picked.push_back(n); }});
    renderUntil([&] { return ui->hasId("lesson-pick-4"); });
    stopServer();  // the list came; the lesson's own cards cannot
    ui->tapId("lesson-pick-4");
    renderUntil([&] { return !ui->alerts().empty(); });
    EXPECT_EQ(ui->alerts().at(0)->title, "Không tải được bài học");
    EXPECT_EQ(ui->alerts().at(0)->message, "Kiểm tra kết nối rồi thử lại.");

    ui->tapId("lesson-pick-retry");
    ui->render();
    EXPECT_TRUE(ui->alerts().empty());
    EXPECT_TRUE(ui->hasId("lesson-pick-spinner")) << "lesson 4 again";
    renderUntil([&] { return !ui->alerts().empty(); });

    ui->tapId("lesson-pick-cancel");
    ui->render();
    EXPECT_TRUE(ui->alerts().empty());
    EXPECT_FALSE(ui->hasId("lesson-pick-spinner"));
    EXPECT_FALSE(ui->findId("lesson-pick-1").modifier<ui::mod::Disabled>()->disabled) << "the list stays usable";
    EXPECT_TRUE(picked.empty());
    EXPECT_EQ(ui->sheets().size(), 1u);

    // The retry asks for the lesson that failed: with the server back, lesson 4's cards arrive.
    ui->tapId("lesson-pick-4");
    renderUntil([&] { return !ui->alerts().empty(); });
    startServer();
    ui->tapId("lesson-pick-retry");
    renderUntil([&] { return !picked.empty(); });
    EXPECT_EQ(picked, std::vector<std::int64_t>{4});
}

// Closed during a pick, the sheet's state is gone; the deck still reaches the presenting screen.
TEST_F(CourseScreens, APickEndingAfterTheSheetClosedStillHandsTheDeckOver) {
    std::vector<std::int64_t> picked;
    ui = show(PickerHost{.onPick = [&](std::int64_t n, std::vector<Card>) { picked.push_back(n); }});
    renderUntil([&] { return ui->hasId("lesson-pick-2"); });
    ui->tapId("lesson-pick-2");
    ui->tapId("lesson-picker-close");
    ui->render();
    EXPECT_TRUE(ui->sheets().empty());
    serveUntil([&] { return !picked.empty(); });
    settle();
    ui->render();
    EXPECT_EQ(picked, std::vector<std::int64_t>{2});
}

TEST_F(CourseScreens, TheWorkspaceShowsTabsLinksAndCardsOfTheLesson) {
    openLesson(1);
    const auto& s = stateOf<LessonWorkspaceView>();
    EXPECT_EQ(requestsTo("courses/jlpt-n5/lessons/1"), 1u);
    EXPECT_EQ(requestsTo("patterns"), 1u);
    std::vector<std::string> labels;
    for (int i = 0; i < 6; ++i) labels.push_back(ui->findId("lesson-tab-" + std::to_string(i)).modifier<ui::mod::AccessibilityLabel>()->text);
    EXPECT_EQ(labels, (std::vector<std::string>{"Từ vựng, 12 mục", "Kanji, 4 mục", "Ngữ pháp, 2 mục", "Mẫu câu, 2 mục",
                                                "Đọc hiểu", "Quiz, 11 mục"}));
    EXPECT_TRUE(ui->hasId("lesson-study-1"));
    EXPECT_TRUE(ui->hasId("lesson-focus-1"));
    ASSERT_EQ(s.deck.size(), 18u);
    for (const Card& card : s.deck) EXPECT_EQ(card.level, "N5") << card.itemKey;

    // Vocabulary: expanding scrolls the row to the middle; a jump past the end moves nothing.
    ui->tapId("vocab-open-12");
    ui->render();
    EXPECT_EQ(s.expandedVocab, "12");
    EXPECT_EQ(ui->host().scrollTarget(), "vocab-12");
    EXPECT_EQ(ui->host().scrollAnchor(), ui::Alignment::center());
    {
        // The opened word's face tags it with its kind and the lesson's level (the wire's item has none).
        const auto texts = ui->texts(ui->findId("vocab-focus-12"));
        EXPECT_NE(std::find(texts.begin(), texts.end(), "N5"), texts.end());
        EXPECT_EQ(std::find(texts.begin(), texts.end(), ""), texts.end()) << "an empty tag";
    }
    ui->tapId("lesson-tab-1");
    ui->tapId("lesson-tab-0");
    EXPECT_EQ(s.expandedVocab, "12") << "kept across tabs";

    // Kanji: the facts line, the picture of 日, and the look-up opening the sheet.
    ui->tapId("lesson-tab-1");
    EXPECT_EQ(ui->texts(ui->findId("lesson-kanji-facts-人")), std::vector<std::string>{"On: ジン、ニン   Kun: ひと   2 nét   Bộ 人"});
    EXPECT_EQ(ui->findId("lesson-kanji-glyph-日").kind, ui::Kind::asyncImage);
    EXPECT_NE(ui->findId("lesson-kanji-glyph-人").kind, ui::Kind::asyncImage);
    ui->tapId("lesson-kanji-detail-日");
    renderUntil([&] { return !ui->sheets().empty(); });
    EXPECT_TRUE(ui->hasId("lesson-kanji-sheet"));
    EXPECT_EQ(s.kanjiDetail->ch, "日");
    ui->tapBackdrop();
    EXPECT_FALSE(s.kanjiDetail.has_value());

    // What each listen speaks: the pattern's name is its label, its sentence is what is heard.
    ui->tapId("lesson-tab-2");
    ui->tapId("grammar-listen-101");
    ui->tapId("grammar-example-101-1");
    ui->tapId("lesson-tab-3");
    EXPECT_EQ(ui->findId("pattern-listen-1").modifier<ui::mod::AccessibilityLabel>()->text, "Nghe câu mẫu 〜は〜です");
    ui->tapId("pattern-listen-1");
    EXPECT_TRUE(ui->hasText("Dùng khi tự giới thiệu lần đầu.")) << "the usage note's markdown is rendered, not shown raw";
    ui->tapId("lesson-tab-4");
    ui->tapId("reading-listen");
    const auto heard = spoken();
    ASSERT_EQ(heard.size(), 4u);
    EXPECT_EQ(heard[0], "〜は〜です");
    EXPECT_EQ(heard[1], "田中さんは先生です。");
    EXPECT_EQ(heard[2], "私はベトナムから来ました。");
    EXPECT_EQ(heard[3], s.workspace->reading->audioText);
}

TEST_F(CourseScreens, BackFromStudyTheReloadedDeckCarriesTheNewMemory) {
    createAccount("lan@velmarin.app", "matkhau");
    runTask(runtime, model->login("lan@velmarin.app", "matkhau"));
    settle();
    openLesson(1);
    const auto& s = stateOf<LessonWorkspaceView>();
    ui->tapId("lesson-study-1");
    ui->render();
    ASSERT_TRUE(s.study);
    EXPECT_EQ(s.study->mode(), StudyStore::Mode::flashcard);
    ASSERT_EQ(s.study->queue().size(), 18u);
    EXPECT_TRUE(ui->hasId("study-screen"));
    s.study->rate(Rating::good, runtime.now());
    s.study->rate(Rating::good, runtime.now());
    settle();
    ui->host().back(ui->find(ui::Kind::navigationStack).key);
    renderUntil([&] { return s.loads >= 2; });
    EXPECT_EQ(s.deck.at(0).memory.reps, 1);
    EXPECT_EQ(s.deck.at(1).memory.reps, 1);
    EXPECT_EQ(s.deck.at(2).memory.reps, 0);
    EXPECT_EQ(requestsTo("courses/jlpt-n5/lessons/1"), 2u) << "coming back into view loads again";

    // A reload that fails shows the failed view while the old lesson is held, and hydrates it again.
    server.reset();
    ui->tapId("lesson-study-1");
    ui->host().back(ui->find(ui::Kind::navigationStack).key);
    renderUntil([&] { return s.loads >= 3; });
    EXPECT_TRUE(ui->hasId("lesson-failed"));
    EXPECT_TRUE(ui->hasText("Không tải được bài 1"));
    EXPECT_TRUE(s.workspace.has_value());
    EXPECT_EQ(s.deck.size(), 18u);
}

// The quiz's answers and its drawn set are the section's own: they hold while the tab is shown and
// begin afresh when the tab is drawn again after another one.
TEST_F(CourseScreens, TheQuizBeginsAfreshWhenItsTabIsDrawnAgain) {
    openLesson(1);
    const ui::Node& row = ui->findId("lesson-tab-5");
    ui->tap(row);
    const ui::Node& option = ui->findId("quiz-0-option-1");
    const auto buttons = ui->findAll([&](const ui::Node& n) { return n.kind == ui::Kind::button && n.key.starts_with(option.key); });
    ASSERT_FALSE(buttons.empty());
    ui->tap(*buttons.front());
    ASSERT_TRUE(ui->hasId("quiz-0-explain"));
    ASSERT_TRUE(ui->tapId("quiz-redo"));
    ui->render();
    ASSERT_TRUE(ui->hasText(stateOf<LessonWorkspaceView>().workspace->quiz.back().q)) << "the redo draws the eleventh";
    ui->tapId("lesson-tab-0");
    ui->tapId("lesson-tab-5");
    EXPECT_FALSE(ui->hasId("quiz-0-explain"));
    EXPECT_FALSE(ui->hasText(stateOf<LessonWorkspaceView>().workspace->quiz.back().q)) << "the first ten again";
}

TEST_F(CourseScreens, ALessonTheServerDoesNotHaveShowsTheFailedViewWithoutLinks) {
    openLesson(6);
    const ui::Node& failed = ui->findId("lesson-failed");
    EXPECT_EQ(failed.text, "Không tải được bài 6");
    EXPECT_EQ(failed.symbol, "wifi.exclamationmark");
    EXPECT_EQ(failed.as<ui::UnavailableData>().description, "Kiểm tra kết nối mạng rồi thử lại.");
    EXPECT_FALSE(ui->hasId("lesson-study-6"));

    // The review block: its banner, and the tabs it has (no reading, no patterns).
    openLesson(3);
    EXPECT_TRUE(ui->hasId("lesson-review-banner"));
    EXPECT_EQ(ui->texts(ui->findId("lesson-tabs")), (std::vector<std::string>{"Từ vựng", "2", "Quiz", "2"}));
}

// A level with a quote, a space, "<" or "/" asks the server for no other address, lists the placeholder
// lessons, fails the workspace clearly, and reaches the page as text.
TEST_F(CourseScreens, AnOddLevelFailsClearlyAndReachesThePageAsText) {
    for (const std::string level : {"N5\" <b>x</b>", "N5/../N4"}) {
        SCOPED_TRACE(level);
        const std::size_t before = requestsTo("courses/jlpt-n4/lessons");
        ui = show(InStack<LessonListView>{{.level = level}});
        renderUntil([&] { return stateOf<LessonListView>().loads >= 1; });
        EXPECT_EQ(rowIds("lesson-row-").size(), 25u);
        EXPECT_EQ(requestsTo("courses/jlpt-n4/lessons"), before) << "no other course was asked for";
        const std::string page = ui::HtmlRenderer().render(ui->host());
        EXPECT_EQ(page.find("<b>x</b>"), std::string::npos);
        EXPECT_NE(page.find("<h2>" + platform::escapeHtml("JLPT " + level) + "</h2>"), std::string::npos) << "the title, as text";

        ui = show(InStack<LessonWorkspaceView>{{.level = level, .lessonNo = 1}});
        renderUntil([&] { return stateOf<LessonWorkspaceView>().loads >= 1; });
        EXPECT_TRUE(ui->hasText("Không tải được bài 1"));
        EXPECT_FALSE(ui->hasId("lesson-study-1"));
        EXPECT_EQ(ui::HtmlRenderer().render(ui->host()).find("<b>x</b>"), std::string::npos);
    }
}

}  // namespace
}  // namespace velmarin::testing
