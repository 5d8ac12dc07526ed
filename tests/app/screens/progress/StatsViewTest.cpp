// The progress screen: its drawing rules (bar heights, breakdown shares, exam colours), then in the
// inspector over an AppModel signed in on the local study server: the refresh (the vault read off the
// main actor) and its panels, the breakdown by memory state, the stepper, the weak-word study (one task for two
// presses, cleared on leaving), a pull, the exam summary and the diagnosis entry.
#include "screens/progress/StatsView.h"

#include <gtest/gtest.h>

#include <atomic>

#include "ShellFixture.h"
#include "native/NativeCore.h"
#include "screens/course/LessonStudyView.h"
#include "screens/study/StudyView.h"
#include "shell/design/VLTheme.h"
#include "stores/ExamHistory.h"
#include "stores/StreakStore.h"

namespace velmarin::testing {
namespace {

using namespace std::chrono_literals;

TEST(StatsViewRules, BarHeightsBreakdownAndExamColour) {
    EXPECT_DOUBLE_EQ(StatsView::activityBarHeight(1, 1), 72);  // one review and an empty rest: a full bar
    EXPECT_DOUBLE_EQ(StatsView::activityBarHeight(0, 1), 4);
    EXPECT_DOUBLE_EQ(StatsView::activityBarHeight(4, 8), 36);
    EXPECT_DOUBLE_EQ(StatsView::activityBarHeight(0, 8), 4);
    EXPECT_DOUBLE_EQ(StatsView::forecastBarHeight(1, 1), 64);
    EXPECT_DOUBLE_EQ(StatsView::forecastBarHeight(15, 30), 32);
    EXPECT_DOUBLE_EQ(StatsView::forecastBarHeight(0, 30), 4);
    EXPECT_DOUBLE_EQ(StatsView::breakdownFraction(5, 0), 0);
    EXPECT_DOUBLE_EQ(StatsView::breakdownFraction(0, 0), 0);
    EXPECT_DOUBLE_EQ(StatsView::breakdownFraction(1, 4), 0.25);
    EXPECT_DOUBLE_EQ(StatsView::breakdownFraction(4, 4), 1);
    EXPECT_EQ(StatsView::examColor(59), VLColor::seal);
    EXPECT_EQ(StatsView::examColor(60), VLColor::matcha);
    EXPECT_EQ(StatsView::examColor(100), VLColor::matcha);
}

// The progress screen inside a navigation stack, as the shell hosts it.
struct ProgressPage {
    ui::View body() const { return ui::NavigationStack(ui::View(StatsView{})); }
};

// The progress section kept while another section is shown, as the shell keeps its sections: hidden,
// its screen disappears with its state kept; shown again, it appears.
struct KeptProgressPage {
    std::shared_ptr<int> shown = std::make_shared<int>(0);
    ui::View body() const {
        auto tab = shown;
        return ui::TabView<int>({[tab] { return *tab; }, [tab](int next) { *tab = next; }},
                                {ui::NavigationStack(ui::View(StatsView{})).tabItem("Tiến độ", "chart.bar").tag(0),
                                 ui::Text("Ôn tập").tabItem("Ôn tập", "rectangle.on.rectangle").tag(1)});
    }
};

class StatsViewTest : public ShellFixture {
protected:
    // Signed in with the N5 deck in the vault; the first two words forgotten twice (one lapse each).
    void signInWithTwoLapses() {
        createAccount("hung@velmarin.app", "matkhau");
        runTask(runtime, model->login("hung@velmarin.app", "matkhau"));
        runTask(runtime, model->loadDeck());
        settle();
        deck = model->dueQueue().cards;
        ASSERT_GE(deck.size(), 2u);
        StudyStore session;
        session.start({deck[0], deck[1]}, StudyStore::Mode::flashcard);
        for (int i = 0; i < 4; ++i) session.rate(Rating::again, runtime.now());
        settle();
    }
    void open() {
        ui = show(ProgressPage{});
        serveUntil([&] { return screen().refreshes >= 1; });
        ui->render();
    }
    StatsView::State& screen() {
        auto found = ui->findAll([](const ui::Node& n) {
            return n.kind == ui::Kind::component && n.as<ui::ComponentData>().model->type() == typeid(StatsView);
        });
        return ui->state<StatsView::State>(*found.at(0));
    }
    std::int64_t stateCount(std::int64_t state) { return std::stoll(ui->texts(ui->findId("stats-state-" + std::to_string(state))).back()); }

    std::vector<Card> deck;
    std::unique_ptr<ui::Inspector> ui;

    void TearDown() override {
        ui.reset();
        ShellFixture::TearDown();
    }
};

TEST_F(StatsViewTest, BeforeAnyReviewEveryPanelIsEmpty) {
    open();
    EXPECT_TRUE(ui->hasText("0 thẻ trong 14 ngày"));
    EXPECT_TRUE(ui->hasText("hôm nay 0"));
    EXPECT_TRUE(ui->hasText("0 thẻ đến hạn trong 2 tuần — ngày nặng nhất 0 thẻ"));
    EXPECT_TRUE(ui->hasText("Chưa có từ nào hay sai — cứ giữ phong độ."));
    EXPECT_TRUE(ui->hasText("0 thẻ"));
    EXPECT_FALSE(ui->hasId("weak-review"));
    EXPECT_TRUE(ui->hasText("0/0 đã học · 0 đến hạn"));
    EXPECT_FALSE(ui->hasId("stats-levels"));
    EXPECT_TRUE(ui->hasText("Chưa làm đề nào — vào Luyện thi để bắt đầu ghi điểm."));
    EXPECT_EQ(ui->findAllText("nay").size(), 1u);
    // Fourteen 4-point stubs in each chart; no bar of the breakdown has a width.
    for (const char* chart : {"stats-activity", "stats-forecast"}) {
        std::size_t stubs = 0;
        for (const ui::Node* bar : ui->findAll(ui::Kind::shape))
            for (const ui::Node* up = bar; up; up = up->parent)
                if (const auto* id = up->modifier<ui::mod::AccessibilityIdentifier>(); id && id->text == chart) {
                    EXPECT_DOUBLE_EQ(*bar->modifier<ui::mod::Frame>()->height, 4);
                    ++stubs;
                    break;
                }
        EXPECT_EQ(stubs, 14u) << chart;
    }
    for (const auto& row : StatsView::kStateRows) {
        EXPECT_EQ(stateCount(row.state), 0);
        const auto& bar = *ui->findAll([&](const ui::Node& n) { return n.modifier<ui::mod::RelativeWidth>() != nullptr; }).at(0);
        EXPECT_DOUBLE_EQ(bar.modifier<ui::mod::RelativeWidth>()->fraction, 0);
    }
}

TEST_F(StatsViewTest, RefreshShowsWeakWordsAndCountsRelearningAsHocLai) {
    signInWithTwoLapses();
    open();
    ASSERT_TRUE(ui->hasId("weak-review"));
    EXPECT_EQ(ui->texts(ui->findId("weak-review")), std::vector<std::string>{"Ôn 2 từ hay sai"});
    EXPECT_TRUE(ui->hasText("2 thẻ"));
    const auto& weak = ui->findId("weak-item-" + deck[0].itemKey);
    EXPECT_EQ(weak.modifier<ui::mod::AccessibilityLabel>()->text, deck[0].expression + ", sai 1 trên 2 lần");
    EXPECT_TRUE(ui->hasText("sai 1/2"));
    EXPECT_TRUE(ui->hasText("50% đúng"));
    EXPECT_EQ(ui->findAll(ui::Kind::divider).size(), 2u) << "one between the two rows, one above the levels";

    // Both words were last rated "Quên": relearning, counted under "Học lại"; the rest are new.
    const auto total = static_cast<std::int64_t>(deck.size());
    EXPECT_EQ(stateCount(2), 2);
    EXPECT_EQ(stateCount(1), 0);
    EXPECT_EQ(stateCount(0), total - 2);
    EXPECT_EQ(ui->texts(ui->findId("stats-state-2")).front(), "Học lại");
    EXPECT_TRUE(ui->hasText("2/" + std::to_string(total) + " đã học · " + std::to_string(screen().stats.dueNow) + " đến hạn"));
    EXPECT_EQ(ui->texts(ui->findId("stats-levels")), (std::vector<std::string>{"2", "N5"}));
}

// Ratings given in another section reach the rows when the screen is shown again, as when it opened.
TEST_F(StatsViewTest, ShownAgainItRefreshesWithRatingsMadeElsewhere) {
    signInWithTwoLapses();
    KeptProgressPage page;
    ui = show(page);
    serveUntil([&] { return screen().refreshes >= 1; });
    ui->render();
    ASSERT_TRUE(ui->hasText("sai 1/2"));

    *page.shown = 1;
    ui->render();
    ASSERT_FALSE(ui->hasText("TỪ HAY SAI"));
    StudyStore elsewhere;  // "Quên" then "Nhớ" on the first word, in the study section
    elsewhere.start({deck[0]}, StudyStore::Mode::flashcard);
    elsewhere.rate(Rating::again, runtime.now());
    elsewhere.rate(Rating::good, runtime.now());
    settle();

    *page.shown = 0;
    ui->render();
    serveUntil([&] { return screen().refreshes >= 2; });
    ui->render();
    EXPECT_TRUE(ui->hasText("sai 2/4"));
    EXPECT_EQ(ui->findId("weak-item-" + deck[0].itemKey).modifier<ui::mod::AccessibilityLabel>()->text,
              deck[0].expression + ", sai 2 trên 4 lần");
    EXPECT_EQ(screen().stats.learned, 2);
    EXPECT_EQ(screen().refreshes, 2u) << "one refresh per showing";
}

// The whole vault is read on the pool, so the main actor stays free to answer the page meanwhile.
TEST_F(StatsViewTest, TheRefreshReadsTheVaultOffTheMainActor) {
    signInWithTwoLapses();
    static std::atomic<int> onMainActor = 0, elsewhere = 0;
    // Static, as the table may still be read by a pool thread of the model after the scope ends.
    static const NativeCore::EntryPoints watched = [] {
        NativeCore::EntryPoints entries = NativeCore::EntryPoints::linked();
        entries.vaultProgress = [](double nowUnix, const double* dayStarts, std::uint32_t dayCount, std::uint32_t weakLimit) {
            ++(runtime::MainActor::isCurrent() ? onMainActor : elsewhere);
            return NativeCore::EntryPoints::linked().vaultProgress(nowUnix, dayStarts, dayCount, weakLimit);
        };
        return entries;
    }();
    NativeCore::TestingScope scope(watched, NativeCore::vaultReady());
    open();
    EXPECT_EQ(onMainActor, 0);
    EXPECT_EQ(elsewhere, 1);
    EXPECT_EQ(ui->texts(ui->findId("weak-review")), std::vector<std::string>{"Ôn 2 từ hay sai"});
}

TEST_F(StatsViewTest, TheStepperMovesTheGoalByFiveWithinItsRange) {
    open();
    const auto& stepper = ui->find(ui::Kind::stepper);
    EXPECT_EQ(stepper.as<ui::StepperData>().minimum, 5);
    EXPECT_EQ(stepper.as<ui::StepperData>().maximum, 100);
    ui->step(stepper, -1);
    EXPECT_EQ(model->streak().dailyGoal(), 15);
    EXPECT_TRUE(ui->hasText("mục tiêu 15/ngày"));
    model->streak().setDailyGoal(100);
    ui->render();
    ui->step(ui->find(ui::Kind::stepper), 1);
    EXPECT_EQ(model->streak().dailyGoal(), 100);
    model->streak().setDailyGoal(5);
    ui->render();
    ui->step(ui->find(ui::Kind::stepper), -1);
    EXPECT_EQ(model->streak().dailyGoal(), 5);
}

TEST_F(StatsViewTest, TwoQuickPressesStudyOneDeckAndLeavingClearsIt) {
    signInWithTwoLapses();
    open();
    StatsView::State& state = screen();  // kept while the study covers the screen
    const auto press = ui->findId("weak-review").as<ui::ButtonData>().action;
    press();
    press();  // before a render could disable the button
    EXPECT_TRUE(state.loadingWeakDeck);
    ui->render();
    EXPECT_EQ(ui->texts(ui->findId("weak-review")), std::vector<std::string>{"Đang chuẩn bị…"});
    EXPECT_FALSE(ui->isEnabled(ui->findId("weak-review")));
    serveUntil([&] { return state.weakDeck.has_value(); });
    const auto session = state.weakStudy;
    ASSERT_TRUE(session);
    runtime.runUntilIdle();
    ui->render();
    EXPECT_EQ(state.weakStudy, session) << "a second task would have made another session";
    EXPECT_FALSE(state.loadingWeakDeck);

    // The study is pushed over that session, started in flashcard mode on the weak words.
    EXPECT_EQ(session->phase(), StudyStore::Phase::reviewing(StudyStore::Phase::Side::question));
    EXPECT_EQ(session->mode(), StudyStore::Mode::flashcard);
    EXPECT_EQ(session->remaining(), 2);
    EXPECT_EQ(session->current()->itemKey, state.stats.weakItems[0].id);
    const auto& stack = ui->find(ui::Kind::navigationStack);
    ASSERT_EQ(stack.children.size(), 2u);
    EXPECT_TRUE(ui->hasId("study-screen"));
    EXPECT_TRUE(ui->findAll([](const ui::Node& n) {
        const auto* title = n.modifier<ui::mod::NavigationTitle>();
        return title && title->title == "Từ hay sai";
    }).size() >= 1);

    // A rating there survives the progress screen's redraws: the session is kept, not rebuilt.
    session->rate(Rating::good, runtime.now());
    ui->render();
    EXPECT_EQ(state.weakStudy, session);
    EXPECT_EQ(session->doneCount(), 1);

    ui->host().back(ui->find(ui::Kind::navigationStack).key);
    EXPECT_FALSE(state.weakDeck.has_value());
    EXPECT_FALSE(state.weakStudy);
    EXPECT_EQ(ui->texts(ui->findId("weak-review")), std::vector<std::string>{"Ôn 2 từ hay sai"});
}

// Back from the weak-word study the screen is shown again: the ratings given there show in its rows.
TEST_F(StatsViewTest, BackFromTheWeakWordStudyItShowsTheRatingsGivenThere) {
    signInWithTwoLapses();
    open();
    StatsView::State& state = screen();
    ASSERT_TRUE(ui->hasText("sai 1/2"));
    ui->tapId("weak-review");
    serveUntil([&] { return state.weakDeck.has_value(); });
    ui->render();
    const std::string first = state.weakStudy->current()->itemKey;
    state.weakStudy->rate(Rating::good, runtime.now());  // "Nhớ"
    settle();
    ui->host().back(ui->find(ui::Kind::navigationStack).key);
    serveUntil([&] { return state.refreshes >= 2; });
    ui->render();
    const std::string label = ui->findId("weak-item-" + first).modifier<ui::mod::AccessibilityLabel>()->text;
    EXPECT_TRUE(label.ends_with(", sai 1 trên 3 lần")) << label << ": the word rated there counts three reviews";
}

TEST_F(StatsViewTest, APullRefreshesTheExamSummaryWithItsColours) {
    open();
    const auto before = screen().refreshes;
    for (auto [level, correct] : {std::pair{"N4", 59}, std::pair{"N3", 60}, std::pair{"N4", 40}}) {
        ExamResult result;
        result.id = std::string("E-") + level + std::to_string(correct);
        result.level = level;
        result.correct = correct;
        result.total = 100;
        result.finishedAt = runtime.now();
        model->examHistory()->add(result);
    }
    EXPECT_TRUE(ui->hasText("Chưa làm đề nào — vào Luyện thi để bắt đầu ghi điểm.")) << "nothing refreshes by itself";
    ASSERT_TRUE(ui->pullToRefresh(ui->findText("ngày liên tiếp")));
    EXPECT_FALSE(ui->pullToRefresh(ui->findText("ngày liên tiếp"))) << "one refresh at a time";
    serveUntil([&] { return screen().refreshes == before + 1; });
    ui->render();
    EXPECT_EQ(screen().examBest, (std::vector<std::pair<std::string, std::int64_t>>{{"N4", 59}, {"N3", 60}}));
    EXPECT_EQ(ui->findText("59%").modifier<ui::mod::Foreground>()->color, VLColor::seal);
    EXPECT_EQ(ui->findText("60%").modifier<ui::mod::Foreground>()->color, VLColor::matcha);
    EXPECT_FALSE(ui->isRefreshing(ui->findText("ngày liên tiếp")));
}

TEST_F(StatsViewTest, TheDiagnosisEntryOpensTheDiagnostic) {
    open();
    ui->tapId("stats-diagnostic");
    EXPECT_TRUE(ui->hasId("diag-loading"));
    EXPECT_FALSE(ui->hasId("placeholder-exam"));
    serveUntil([&] { return ui->hasId("diag-quiz"); });
}

TEST_F(StatsViewTest, TheGoalRingFollowsTodayAndIsFullPastTheGoal) {
    model->streak().setDailyGoal(5);
    for (int i = 0; i < 7; ++i) model->streak().recordReview(runtime.now());
    open();
    const auto ring = ui->findAll([](const ui::Node& n) { return n.kind == ui::Kind::shape && n.as<ui::ShapeData>().shape.trimTo < 1; });
    ASSERT_TRUE(ring.empty()) << "a full ring is not trimmed";
    EXPECT_EQ(ui->texts(ui->findId("stats-goal-ring")), std::vector<std::string>{"7"});
    model->streak().setDailyGoal(20);
    ui->render();
    const auto trimmed = ui->findAll([](const ui::Node& n) { return n.kind == ui::Kind::shape && n.as<ui::ShapeData>().shape.trimTo < 1; });
    ASSERT_EQ(trimmed.size(), 1u);
    EXPECT_DOUBLE_EQ(trimmed[0]->as<ui::ShapeData>().shape.trimTo, 7.0 / 20.0);
}

// A builder that redraws with another started session each time, as a screen rebuilding its link does.
struct LessonBuilder {
    const std::shared_ptr<StudyStore>* offered = nullptr;
    ui::View body() const { return ui::NavigationStack(ui::View(LessonStudyView{.title = "Bài 12 · N3", .store = *offered})); }
};

TEST_F(StatsViewTest, LessonStudyKeepsTheSessionItWasFirstShownWith) {
    auto started = [&](const std::string& key) {
        Card card;
        card.itemKey = key;
        card.expression = key;
        card.level = "N3";
        card.memory = MemoryState::newState(runtime.now());
        auto store = std::make_shared<StudyStore>();
        store->start({card}, StudyStore::Mode::flashcard);
        return store;
    };
    std::shared_ptr<StudyStore> offered = started("vocab:first");
    const std::weak_ptr<StudyStore> first = offered;
    auto lesson = show(LessonBuilder{.offered = &offered});
    EXPECT_TRUE(lesson->hasId("study-screen"));
    EXPECT_TRUE(lesson->findAll([](const ui::Node& n) {
        const auto* title = n.modifier<ui::mod::NavigationTitle>();
        return title && title->title == "Bài 12 · N3";
    }).size() >= 1);
    offered = started("vocab:second");
    lesson->render();
    EXPECT_FALSE(first.expired()) << "the shown session is kept";
    EXPECT_TRUE(lesson->hasText("vocab:first"));
    EXPECT_FALSE(lesson->hasText("vocab:second"));
    lesson.reset();
    offered.reset();
    EXPECT_TRUE(first.expired()) << "released with the screen";
}

}  // namespace
}  // namespace velmarin::testing
