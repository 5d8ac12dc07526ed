// The course screens in the inspector over an AppModel on the local study server: the roadmap over
// levels, the lesson list and the picker over the server's answers and over no server, the picker as
// scripted steps, and the lesson workspace: its tabs and links, a kanji's look-up, what each listen
// speaks, the vocabulary's expansion and scroll, a study trip and back, and a reload that fails; levels
// a learner could not have meant. Then on a scripted server: replies held and released in either
// order, odd and repeated identities from the server, empty and unordered lesson lists.
#include <gtest/gtest.h>


#include "HeldReplies.h"
#include "ShellFixture.h"
#include "app/Course.h"
#include "native/NativeCore.h"
#include "screens/CourseView.h"
#include "screens/LessonListView.h"
#include "screens/LessonPickerSheet.h"
#include "screens/LessonWorkspaceView.h"
#include "shell/design/VLTheme.h"
#include "system/speech/AudioSession.h"
#include "system/speech/RecordingSpeechSynthesizer.h"
#include "tts/JapaneseTTS.h"
#include "ui/HtmlRenderer.h"

namespace velmarin::testing {
namespace {

template <class Screen>
struct InStack {
    Screen screen{};
    ui::View body() const { return ui::NavigationStack(ui::View(screen)); }
};

// A screen presenting the picker, as the study screen and the rapid review do.
struct PickerHost {
    std::string level = "N5";
    std::function<void(std::int64_t, std::vector<Card>)> onPick{};
    struct State {
        bool shown = true;
    };
    ui::View body(State& s) const {
        return ui::Text("host").sheet({[&s] { return s.shown; }, [&s](bool on) { s.shown = on; }},
                                      s.shown ? ui::View(LessonPickerSheet{.level = level, .onPick = onPick}) : ui::EmptyView(),
                                      LessonPickerSheet::kDetents);
    }
};

class CourseScreens : public ShellFixture {
protected:
    template <class Screen>
    const typename Screen::State& stateOf() {
        auto found = ui->findAll([](const ui::Node& n) { return n.kind == ui::Kind::component && n.component->type() == typeid(Screen); });
        return ui->state<typename Screen::State>(*found.at(0));
    }
    void renderUntil(const std::function<bool()>& done) {
        serveUntil([&] {
            ui->render();
            return done();
        });
    }
    std::vector<std::string> rowIds(const std::string& prefix) {
        std::vector<std::string> ids;
        for (const ui::Node* n : ui->findAll([&](const ui::Node& n) {
                 const auto* id = n.modifier<ui::mod::AccessibilityIdentifier>();
                 return id && id->text.rfind(prefix, 0) == 0;
             }))
            ids.push_back(n->modifier<ui::mod::AccessibilityIdentifier>()->text.substr(prefix.size()));
        return ids;
    }
    void openLesson(std::int64_t lessonNo) {
        ui = show(InStack<LessonWorkspaceView>{{.level = "N5", .lessonNo = lessonNo}});
        ui->put(tts);
        EXPECT_TRUE(ui->hasId("lesson-loading")) << "the first drawing is the loading view";
        renderUntil([&] { return stateOf<LessonWorkspaceView>().loads >= 1; });
    }
    std::vector<std::string> spoken() {
        std::vector<std::string> texts;
        for (const auto& u : synthesizer->spoken()) texts.push_back(u.text);
        return texts;
    }
    void TearDown() override {
        ui.reset();
        ShellFixture::TearDown();
    }

    platform::speech::RecordingSpeechSynthesizer* synthesizer = nullptr;
    std::shared_ptr<JapaneseTTS> tts = [this] {
        auto owned = std::make_unique<platform::speech::RecordingSpeechSynthesizer>();
        synthesizer = owned.get();
        return std::make_shared<JapaneseTTS>(std::move(owned), std::make_shared<platform::speech::RecordingAudioSession>());
    }();
    std::unique_ptr<ui::Inspector> ui;
};

TEST_F(CourseScreens, TheRoadmapLinksPassedAndCurrentLevelsToTheirOwnLists) {
    struct Case { const char* selected; std::vector<std::string> linked; std::size_t sealDots; };
    const Case cases[] = {{"N5", {"N5"}, 1}, {"N3", {"N5", "N4", "N3"}, 3}, {"N1", {"N5", "N4", "N3", "N2", "N1"}, 5},
                          {"n3", {"N5"}, 1}, {"", {"N5"}, 1}};
    for (const Case& c : cases) {
        model->selectLevel(c.selected);
        ui = show(InStack<CourseView>{});
        std::vector<std::string> linked;
        for (const char* level : course::kLevels)
            if (ui->findId(std::string("course-level-") + level).kind == ui::Kind::navigationLink) linked.push_back(level);
        EXPECT_EQ(linked, c.linked) << c.selected;
        EXPECT_EQ(ui->findAllText("Đang học").size(), 1u) << c.selected;
        std::size_t seal = 0;
        for (int i = 0; i < 5; ++i)
            if (ui->findId("course-dot-" + std::to_string(i)).fill == VLColor::seal) ++seal;
        EXPECT_EQ(seal, c.sealDots) << c.selected;
        std::size_t sealLinks = 0;
        for (int i = 0; i < 4; ++i)
            if (ui->findId("course-link-" + std::to_string(i)).fill == VLColor::seal) ++sealLinks;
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
    EXPECT_EQ(heard[3], s.ws->reading->audioText);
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
    EXPECT_TRUE(s.ws.has_value());
    EXPECT_EQ(s.deck.size(), 18u);
}

TEST_F(CourseScreens, ALessonTheServerDoesNotHaveShowsTheFailedViewWithoutLinks) {
    openLesson(6);
    const ui::Node& failed = ui->findId("lesson-failed");
    EXPECT_EQ(failed.text, "Không tải được bài 6");
    EXPECT_EQ(failed.symbol, "wifi.exclamationmark");
    EXPECT_EQ(failed.detail, "Kiểm tra kết nối mạng rồi thử lại.");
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
        EXPECT_NE(page.find("<h2>" + ui::HtmlRenderer::escape("JLPT " + level) + "</h2>"), std::string::npos) << "the title, as text";

        ui = show(InStack<LessonWorkspaceView>{{.level = level, .lessonNo = 1}});
        renderUntil([&] { return stateOf<LessonWorkspaceView>().loads >= 1; });
        EXPECT_TRUE(ui->hasText("Không tải được bài 1"));
        EXPECT_FALSE(ui->hasId("lesson-study-1"));
        EXPECT_EQ(ui::HtmlRenderer().render(ui->host()).find("<b>x</b>"), std::string::npos);
    }
}

// The model talks to the scripted server; the local study server only lends its lesson 1 and patterns.
class CourseScreensScripted : public CourseScreens {
protected:
    void SetUp() override {
        CourseScreens::SetUp();
        auto lesson = model->api()->lessonWorkspace("jlpt-n5", 1);
        ASSERT_TRUE(lesson);
        lessonBody = lesson->toJson().dump();
        auto patterns = model->api()->sentencePatterns("N5", 1, 30);
        ASSERT_TRUE(patterns);
        Json list = Json::array();
        for (const auto& pattern : *patterns) list.push_back(pattern.toJson());
        patternBody = list.dump();
        settle();
        model.reset();
        runtime.runUntilIdle();
        model = AppModel::create(std::make_shared<VelmarinAPI>(held.base(), std::chrono::milliseconds(5000)), defaults,
                                 standardDefaults);
        settle();
    }
    void TearDown() override {
        held.releaseAll();
        CourseScreens::TearDown();
    }
    // The loop is served in short spans: a request reaching the server posts nothing to wake it.
    bool serveUntilReached(int arrived, int answered) {
        for (int i = 0; i < 400 && !held.reached(arrived, answered); ++i)
            runtime.runUntil([&] { return held.reached(arrived, answered); }, std::chrono::milliseconds(25));
        return held.reached(arrived, answered);
    }
    std::string lessonBody, patternBody;
    HeldReplies held;
};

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
        std::vector<Seen> seen{{s.loading, s.ws.has_value(), s.patterns.size(), s.deck.size()}};
        const auto observer = runtime.loop().addTurnObserver([&] {
            const Seen now{s.loading, s.ws.has_value(), s.patterns.size(), s.deck.size()};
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
