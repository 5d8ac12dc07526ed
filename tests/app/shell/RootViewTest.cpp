/*
 * Tests the root view shown through ShellFixture::show, with a SceneEvents, a NotificationCenter
 * and the standard defaults store in its environment, driven by a model on the fixture's local
 * server and manual clock. The helpers find the RootView's state in the tree, pick tabs by their
 * place in the iOS tab order, and read the status line under the tabs. The tests cover the gate
 * from sign-in to sections, sessions and pushed screens kept across tabs and size classes, deep
 * links, activities, card notification taps, scene phase syncing and sign-out. The subclasses
 * write damaged files before the fixture's SetUp, so the model finds them at its start and the
 * window shows its notices.
 */
#include "shell/flow/RootView.h"
#include "sections/SectionTable.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "ShellFixture.h"
#include "appmodel/AccountFolder.h"
#include "native/NativeCore.h"
#include "screens/progress/StatsView.h"
#include "stores/StudyStore.h"
#include "system/Calendar.h"
#include "shell/design/VLTheme.h"
#include "shell/flow/SceneEvents.h"
#include "system/notifications/NotificationCenter.h"

namespace velmarin::testing {
namespace {

class RootViewTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        // The three services go into the environment before the model, so the root view finds them
        // at its first appearance once the gate lets it show.
        ui = show<RootView>(RootView{.screens = sectionScreen}, sceneEvents, notices, platform::DefaultsStore::standard());
    }
    void TearDown() override {
        // Drops the inspector, and every view it holds, before the fixture's own teardown runs.
        ui.reset();
        ShellFixture::TearDown();
    }
    // Signs in through the model, awaiting the whole operation (the sign-in screen has tests of its own).
    void signIn() {
        ShellFixture::signIn();
        // The model's sign-in shows in the tree only after a render, so the test reads the
        // signed-in state.
        ui->render();
    }
    RootView::State& root() {
        // Matches component nodes by the dynamic type of their model and takes the first RootView
        // found. Its state is the live one, whose studyStore and selection the tests compare
        // across renders.
        auto found = ui->findAll([](const ui::Node& n) {
            return n.kind == ui::Kind::component && n.as<ui::ComponentData>().model->type() == typeid(RootView);
        });
        return ui->state<RootView::State>(*found.at(0));
    }
    void selectTab(AppSection section) {
        const ui::Node& tabs = ui->find(ui::Kind::tabView);
        const auto& order = iOSTabs();
        // The tab index is the section's place in iOSTabs(). A section missing from that list
        // gives the list's size as its index.
        ui->select(tabs, std::find(order.begin(), order.end(), section) - order.begin());
    }
    // Sections with their screens show them; the others show their placeholder until theirs exist.
    bool showing(AppSection section) const {
        if (section == AppSection::study) return ui->hasId("study-screen");
        if (section == AppSection::skim) return ui->hasId("skim-screen");
        if (section == AppSection::saved) return ui->hasId("saved-screen");
        if (section == AppSection::progress) return ui->hasId("stats-screen");
        if (section == AppSection::dictionary) return ui->hasId("dict-screen");
        if (section == AppSection::writer) return ui->hasId("writer-screen");
        if (section == AppSection::reader) return ui->hasId("reader-screen");
        if (section == AppSection::comprehension) return ui->hasId("listening-screen");
        if (section == AppSection::dialogue) return ui->hasId("kaiwa-screen");
        if (section == AppSection::games) return ui->hasId("games-screen");
        // Any section not listed above, settings for one, is checked as "placeholder-" followed by
        // its raw value.
        return ui->hasId("placeholder-" + std::string(rawValue(section)));
    }
    // The first text of the status line's node. The status title below reads the same way.
    std::string status() const { return ui->texts(ui->findId("status-text")).at(0); }
    std::string statusTitle() const { return ui->texts(ui->findId("status-title")).at(0); }

    // What the program's window hands the root view: outside events, card taps, settings.
    std::shared_ptr<SceneEvents> sceneEvents = std::make_shared<SceneEvents>();
    // The center the card-tap test posts into. The root view hears taps only from the center put
    // into its environment.
    std::shared_ptr<platform::NotificationCenter> notices = std::make_shared<platform::NotificationCenter>();
    std::unique_ptr<ui::Inspector> ui;
};

TEST_F(RootViewTest, SignInScreenUntilSignedInThenTheStudySection) {
    EXPECT_TRUE(ui->hasId("auth-submit"));
    EXPECT_FALSE(ui->hasId("section-tabs"));
    signIn();
    EXPECT_FALSE(ui->hasId("auth-submit"));
    EXPECT_TRUE(ui->hasId("section-tabs"));
    EXPECT_TRUE(showing(AppSection::study));
    // Fifteen tabs once signed in, one child of the tab view each.
    EXPECT_EQ(ui->find(ui::Kind::tabView).children.size(), 15u);
}

TEST_F(RootViewTest, SwitchingSectionsAndLayoutsKeepsTheStudySession) {
    signIn();
    StudyStore* store = root().studyStore.get();
    Card a, b;
    a.itemKey = "vocab:a";
    a.meaning = "một";
    b.itemKey = "vocab:b";
    b.meaning = "hai";
    // Two cards, and one rating on the first, make the status line read 1/2.
    store->start({a, b}, StudyStore::Mode::flashcard);
    store->rate(Rating::good, runtime.now());
    ui->render();
    EXPECT_EQ(statusTitle(), "Ôn tập");
    EXPECT_EQ(status(), "1/2 thẻ");

    selectTab(AppSection::dictionary);
    EXPECT_TRUE(showing(AppSection::dictionary));
    EXPECT_EQ(status(), "1/2 thẻ") << "the status line stays under every tab";
    // The regular size class swaps the tabs for a sidebar with no status accessory. The same
    // section stays chosen.
    ui->setSizeClass(ui::SizeClass::regular);
    EXPECT_TRUE(ui->hasId("sidebar-study"));
    EXPECT_FALSE(ui->hasId("status-accessory")) << "the sidebar has no status line";
    EXPECT_TRUE(showing(AppSection::dictionary)) << "the selection carries over to the sidebar";
    // A tap on study and then games in the sidebar: only the last choice is shown.
    ui->tapId("sidebar-study");
    ui->tapId("sidebar-games");
    EXPECT_TRUE(showing(AppSection::games));
    ui->setSizeClass(std::nullopt);  // not set counts as compact
    EXPECT_FALSE(ui->hasId("sidebar-study"));
    // In the compact layout the status accessory leads back to study. The store is the same
    // object, with one card done and the second card current.
    ui->tapId("status-accessory");
    EXPECT_TRUE(showing(AppSection::study));
    EXPECT_EQ(root().studyStore.get(), store);
    EXPECT_EQ(store->doneCount(), 1);
    EXPECT_EQ(store->current()->itemKey, "vocab:b");
}

// A section's screen is the same view in both layouts: what it holds survives sections and resizes.
TEST_F(RootViewTest, EveryVisitedSectionKeepsItsScreenAcrossLayouts) {
    signIn();
    selectTab(AppSection::settings);
    // The settings section's own navigation stack holds the pushed passive screen.
    ui->tapId("passive-settings");  // a screen pushed on the section's own stack
    ASSERT_TRUE(ui->hasId("passive-enabled"));
    // Regular, then unset, then regular again, so both ways between the two layouts are crossed
    // with the pushed screen on top.
    for (auto size : {std::optional(ui::SizeClass::regular), std::optional<ui::SizeClass>(), std::optional(ui::SizeClass::regular)}) {
        ui->setSizeClass(size);
        EXPECT_TRUE(ui->hasId("passive-enabled")) << "the pushed screen stays through the resize";
    }
    // Another section and back through the sidebar still finds the pushed screen.
    ui->tapId("sidebar-saved");
    EXPECT_TRUE(showing(AppSection::saved));
    ui->tapId("sidebar-settings");
    EXPECT_TRUE(ui->hasId("passive-enabled")) << "and through choosing another section in the sidebar";
}

TEST_F(RootViewTest, SectionsShowTheirOwnScreensNotThePlaceholder) {
    signIn();
    selectTab(AppSection::pronunciation);
    EXPECT_TRUE(ui->hasId("pron-screen"));
    EXPECT_FALSE(ui->hasId("placeholder-pronunciation"));
    EXPECT_FALSE(ui->hasId("stats-screen"));
    selectTab(AppSection::games);
    EXPECT_TRUE(ui->hasId("games-screen"));
    EXPECT_FALSE(ui->hasId("placeholder-games"));
    selectTab(AppSection::exam);
    EXPECT_TRUE(ui->hasId("exam-screen"));
    EXPECT_FALSE(ui->hasId("placeholder-exam"));
    selectTab(AppSection::dictionary);
    EXPECT_TRUE(ui->hasId("dict-screen"));
    EXPECT_FALSE(ui->hasId("placeholder-dictionary"));
    selectTab(AppSection::course);
    EXPECT_TRUE(ui->hasId("course-screen"));
    EXPECT_FALSE(ui->hasId("placeholder-course"));
}

TEST_F(RootViewTest, StatusLineShowsTheLevelAndWhatIsDue) {
    signIn();
    EXPECT_EQ(statusTitle(), "JLPT N5");
    // The idle text is checked only while the due queue is still empty before the deck loads.
    if (model->dueQueue().isEmpty()) {
        EXPECT_EQ(status(), "Sẵn sàng ôn tập");
    }
    // After the deck loads, the status line counts the cards of the queue, such as "37 thẻ trong
    // bộ" for 37 cards.
    runTask(runtime, model->loadDeck());
    settle();
    ui->render();
    ASSERT_GT(model->dueQueue().count(), 0u);
    EXPECT_EQ(status(), std::to_string(model->dueQueue().count()) + " thẻ trong bộ");
    const auto* color = ui->findId("status-text").modifier<ui::mod::Foreground>();
    ASSERT_TRUE(color);
    // A non-empty deck colours the status text with the seal token.
    EXPECT_EQ(color->color.token(), VLColor::seal.token());
}

TEST_F(RootViewTest, DeepLinksAndActivitiesSelectSectionsEvenBeforeSignIn) {
    // A link before sign-in still sets the selection, and the signed-in view shows it later.
    sceneEvents->openURL("velmarin://saved");
    sceneEvents->openURL("velmarin://Study");  // another host: nothing
    ui->render();
    EXPECT_EQ(root().selection, AppSection::saved);
    signIn();
    EXPECT_TRUE(showing(AppSection::saved));
    // The "rapid" host selects the skim section. Its path and query change nothing here.
    sceneEvents->openURL("velmarin://rapid/anything?x=1");
    ui->render();
    EXPECT_TRUE(showing(AppSection::skim));
    sceneEvents->continueActivity(VLActivity::study);
    ui->render();
    EXPECT_TRUE(showing(AppSection::study));
    // The spotlight activity type selects the saved section.
    sceneEvents->continueActivity(std::string(kSpotlightActivityType));
    ui->render();
    EXPECT_TRUE(showing(AppSection::saved));
}

TEST_F(RootViewTest, ACardNotificationTapStartsAOneCardSession) {
    signIn();
    runTask(runtime, model->loadDeck());
    settle();
    ASSERT_GE(model->dueQueue().count(), 2u);
    auto& center = *notices;
    selectTab(AppSection::games);

    // With no itemKey the tap only selects study. The session stays idle.
    center.post("VelmarinPassiveCardTapped");  // the daily reminder: only the section
    ui->render();
    EXPECT_TRUE(showing(AppSection::study));
    EXPECT_EQ(root().studyStore->phase().kind, StudyStore::Phase::Kind::idle);

    // The second card is used, so a one-card session on the queue's first card would fail the
    // test.
    const Card tapped = model->dueQueue().cards[1];
    selectTab(AppSection::games);
    // A known itemKey starts a flashcard session of just that card.
    center.post("VelmarinPassiveCardTapped", {{"itemKey", tapped.itemKey}});
    ui->render();
    EXPECT_TRUE(showing(AppSection::study));
    ASSERT_EQ(root().studyStore->queue().size(), 1u);
    EXPECT_EQ(root().studyStore->current()->itemKey, tapped.itemKey);
    EXPECT_EQ(root().studyStore->mode(), StudyStore::Mode::flashcard);

    // An unknown key leaves the running session as it was. The check comes before any render.
    center.post("VelmarinPassiveCardTapped", {{"itemKey", "vocab:not-in-the-deck"}});
    EXPECT_EQ(root().studyStore->current()->itemKey, tapped.itemKey) << "the session stays";
}

TEST_F(RootViewTest, SceneActivationSyncsOnlyWithAUserAndBackgroundFlushesOnlyWithOne) {
    // The baseline count of push requests, so the signed-out checks look only at requests after
    // it.
    const std::size_t before = requestsTo("sync/push");
    ui->setScenePhase(ui::ScenePhase::inactive);
    ui->setScenePhase(ui::ScenePhase::active);
    runtime.runUntilIdle();
    EXPECT_EQ(model->syncStatus(), AppModel::SyncStatus::idle) << "nobody signed in: no sync";
    ui->setScenePhase(ui::ScenePhase::background);
    runtime.runUntilIdle();  // the flush runs, and tries nothing while signed out
    settle();
    EXPECT_EQ(model->syncStatus(), AppModel::SyncStatus::idle);
    EXPECT_EQ(requestsTo("sync/push"), before);

    signIn();
    const std::size_t signedIn = requestsTo("sync/push");
    ui->setScenePhase(ui::ScenePhase::active);
    // After sign-in, activation sends at least one push. The test then waits until the sync is no
    // longer under way.
    serveUntil([&] { return requestsTo("sync/push") > signedIn; });
    serveUntil([&] { return model->syncStatus() != AppModel::SyncStatus::syncing; });
}

TEST_F(RootViewTest, SigningOutInSettingsReturnsToTheSignInScreen) {
    signIn();
    selectTab(AppSection::settings);
    EXPECT_EQ(ui->texts(ui->findId("account-email")).at(0), "hoa@velmarin.app");
    ui->tapId("sign-out");
    // Sign-out goes through the server, so the loop is served until the model reports no login.
    serveUntil([&] { return !model->isLoggedIn(); });
    settle();
    ui->render();
    EXPECT_TRUE(ui->hasId("auth-submit"));
    // The email field is empty: the sign-in screen is a new one, not the one shown before.
    EXPECT_EQ(ui->findId("auth-email").as<ui::FieldData>().text.get(), "") << "a new sign-in screen";
    EXPECT_EQ(root().selection, AppSection::settings) << "the selection is kept for the next sign-in";
}

// A session is one learner's: a sign-out keeps it for that learner, another learner never sees it.
TEST_F(RootViewTest, AnotherLearnerSigningInNeverSeesTheSession) {
    signIn();
    StudyStore* store = root().studyStore.get();
    Card a, b, c;
    a.itemKey = "vocab:a";
    b.itemKey = "vocab:b";
    c.itemKey = "vocab:c";
    // Three cards and an "again" on the first make the status line read 1/4.
    store->start({a, b, c}, StudyStore::Mode::flashcard);
    store->rate(Rating::again, runtime.now());
    ui->render();
    EXPECT_EQ(status(), "1/4 thẻ");

    runTask(runtime, model->logout());
    settle();
    ui->render();
    // Logging out keeps the store's progress for the same learner.
    EXPECT_EQ(store->doneCount(), 1) << "a sign-out clears nothing";
    runTask(runtime, model->login("hoa@velmarin.app", "matkhau"));
    settle();
    ui->render();
    EXPECT_EQ(status(), "1/4 thẻ") << "the same learner finds the session again";

    runTask(runtime, model->logout());
    // A second learner signs in with their own email through the fixture.
    ShellFixture::signIn("binh@velmarin.app");
    ui->render();
    EXPECT_EQ(statusTitle(), "JLPT N5");
    EXPECT_NE(status(), "1/4 thẻ");
    // For the second learner the same store object is idle and empty, with no done count, ratings
    // or queue left.
    EXPECT_EQ(store->phase().kind, StudyStore::Phase::Kind::idle);
    EXPECT_EQ(store->doneCount(), 0);
    EXPECT_TRUE(store->ratings().empty()) << "the words A forgot are not B's summary";
    EXPECT_TRUE(store->queue().empty());
}

// A vault that could not be opened was set aside at start: the window says so once.
class RootViewDamagedVaultTest : public RootViewTest {
protected:
    void SetUp() override {
        std::filesystem::create_directories(signedOutFolder());
        // Four kilobytes of 'x' as the vault in the signed-out folder give the model at its start
        // a vault it cannot open.
        writeText(signedOutFolder() / kVaultFileName, std::string(4096, 'x'));
        RootViewTest::SetUp();
    }
};

TEST_F(RootViewDamagedVaultTest, AVaultSetAsideIsToldOnce) {
    ASSERT_TRUE(model->vaultNotice());
    ASSERT_EQ(ui->alerts().size(), 1u);
    EXPECT_EQ(ui->alerts()[0]->message, AppModel::kVaultSetAsideNotice);
    // Dismissing the alert clears it. The render after it shows that it does not return.
    ui->tapId("vault-notice-ok");
    EXPECT_TRUE(ui->alerts().empty());
    ui->render();
    EXPECT_TRUE(ui->alerts().empty()) << "told once";
}

// A queue of ratings, a list, the exam history and the settings damaged at start: the window tells once
// what was lost.
class RootViewDamagedQueueTest : public RootViewTest {
protected:
    void SetUp() override {
        std::filesystem::create_directories(signedOutFolder());
        writeText(signedOutFolder() / "pending_sync.json",
                  R"([{"id":"3b0c5a4e-0000-4000-8000-000000000001","item_key":"vocab:1","rating":"good","reviewed_at":1765360800.0},{"id":"3b0c)");
        // Lists, exam history and settings cut off mid-token, so none of them parses.
        writeText(signedOutFolder() / "saved-items.json", "[{\"kind\"");
        writeText(signedOutFolder() / "exam_history.json", "[{\"id\"");
        writeText(signedOutFolder() / "settings.json", "{\"velmarin_daily_goal\": 12,");
        RootViewTest::SetUp();
    }
};

TEST_F(RootViewDamagedQueueTest, ADamagedQueueOrListIsToldOnceWithWhatWasLost) {
    ASSERT_TRUE(model->queueNotice());
    // Two alerts: one for the queue of ratings and one for the lists, exam history and settings
    // together.
    ASSERT_EQ(ui->alerts().size(), 2u);
    // Cut short with no count beside them: how many were past the cut is not known.
    EXPECT_EQ(ui->alerts()[0]->message, AppModel::damageNoticeText(AppModel::DamagedList::pendingSync, std::nullopt, 1));
    // The lists, the exam history and the settings in one notice, a line each.
    EXPECT_EQ(ui->alerts()[1]->message, AppModel::damageNoticeText(AppModel::DamagedList::settings, std::nullopt, 0) + "\n" +
                                            AppModel::damageNoticeText(AppModel::DamagedList::savedItems, std::nullopt, 0) + "\n" +
                                            AppModel::damageNoticeText(AppModel::DamagedList::examHistory, std::nullopt, 0));
    ui->tapId("queue-notice-ok");
    // Each alert has its own OK button, and both must be tapped before none is left.
    ui->tapId("list-notice-ok");
    EXPECT_TRUE(ui->alerts().empty());
    ui->render();
    EXPECT_TRUE(ui->alerts().empty()) << "told once";
}

// The application's settings damaged (so the start opens no one's data), and the account's settings
// and exam history too: each damage is told once, the application's at the start, the account's at
// its sign-in.
class RootViewDamagedSettingsTest : public RootViewTest {
protected:
    void SetUp() override {
        const std::filesystem::path folder = accountFolder(kEmail);
        std::filesystem::create_directories(folder);
        // The account's settings and exam history, both cut off, in the folder that belongs to the
        // fixture's email.
        writeText(folder / "settings.json", "{\"velmarin_daily_goal\": 12,");
        writeText(folder / "exam_history.json", "[{\"id\"");
        // The application's defaults name that email, but the JSON is cut off after it.
        writeText(appDefaults.path() / "defaults.json", "{\"velmarin_email\": \"" + kEmail + "\",");
        // Set before RootViewTest::SetUp, whose chain of calls makes the model.
        defaults = platform::DefaultsStore::atFile(appDefaults.path() / "defaults.json");
        RootViewTest::SetUp();
    }
    static inline const std::string kEmail = "hoa@velmarin.app";  // the fixture's sign-in
    // The temporary folder that holds the damaged defaults.json.
    TempFolder appDefaults;
};

TEST_F(RootViewDamagedSettingsTest, EachDamageIsToldOnce) {
    const std::string settingsLine = AppModel::damageNoticeText(AppModel::DamagedList::settings, std::nullopt, 0);
    // At the start, only the application's settings line is shown.
    ASSERT_EQ(ui->alerts().size(), 1u);
    EXPECT_EQ(ui->alerts()[0]->message, settingsLine);
    ui->tapId("list-notice-ok");

    signIn();
    const std::string accountLines =
        settingsLine + "\n" + AppModel::damageNoticeText(AppModel::DamagedList::examHistory, std::nullopt, 0);
    // The sign-in finds the account's two damaged files, shown as one alert with two lines.
    ASSERT_EQ(ui->alerts().size(), 1u) << "the account's settings and exam history, found at the sign-in";
    EXPECT_EQ(ui->alerts()[0]->message, accountLines);
    ui->tapId("list-notice-ok");
    ui->render();
    EXPECT_TRUE(ui->alerts().empty());
    // After the last OK the model holds no list notice.
    EXPECT_EQ(model->listNotice(), std::nullopt) << "the lines read leave the notice";
}

}  // namespace
}  // namespace velmarin::testing

namespace velmarin::testing {
namespace {

// The figures of the footer and of "Tiến độ" that count cards to study. Each counts its own set, and
// its label says which: the footer the cards of the level's deck (new and not yet due ones included),
// "KHO THẺ" the cards of the store due now, the forecast's "hôm nay" those due by the end of today.
TEST_F(RootViewTest, TheFooterAndTheProgressFiguresEachSayWhatTheyCount) {
    signIn();
    runTask(runtime, model->loadDeck());
    settle();
    const std::vector<Card> deck = model->dueQueue().cards;
    ASSERT_GE(deck.size(), 3u);
    // A separate store rates two deck cards, good then again, so the vault holds two learned cards
    // with different due times.
    StudyStore session;  // one card remembered (due in days), one forgotten (due within minutes)
    session.start({deck[0], deck[1]}, StudyStore::Mode::flashcard);
    session.rate(Rating::good, runtime.now());
    session.rate(Rating::again, runtime.now());
    settle();

    // What each figure counts, read from the deck and the vault themselves.
    const auto now = runtime.now();
    // Vault rows due up to 400 days ahead, so every stored card is counted.
    auto rows = NativeCore::vaultDue(std::nullopt, std::nullopt, 0, now + std::chrono::hours(24 * 400));
    ASSERT_TRUE(rows);
    const auto calendar = platform::Calendar::current();
    // The end of today is the calendar's start of today plus one day.
    const auto endOfToday = calendar.addingDays(1, *calendar.startOfDay(now));
    ASSERT_TRUE(endOfToday);
    const double nowUnix = std::chrono::duration<double>(now.time_since_epoch()).count();
    const double endUnix = std::chrono::duration<double>(endOfToday->time_since_epoch()).count();
    std::int64_t dueNow = 0, dueToday = 0;
    for (const auto& row : *rows) {
        // Each comparison adds 0 or 1. "Now" includes a card due at this very second, and "today"
        // includes cards due before midnight.
        dueNow += row.dueUnix <= nowUnix;
        dueToday += row.dueUnix < endUnix;
    }
    ASSERT_LT(dueNow, std::int64_t(deck.size())) << "the scenario must tell the figures apart";

    ui->render();
    selectTab(AppSection::progress);
    ui->render();
    // Waits for the store header to leave its "/0 " state, which it shows until the vault figures
    // arrive.
    ASSERT_TRUE(runtime.runUntil([&] {
        ui->render();
        return ui->hasId("stats-store-header") && ui->texts(ui->findId("stats-store-header")).at(0).find("/0 ") == std::string::npos;
    }));
    struct Figure { const char* where; std::string shown, expected; };
    const Figure figures[] = {
        {"footer", status(), std::to_string(deck.size()) + " thẻ trong bộ"},
        {"KHO THẺ", ui->texts(ui->findId("stats-store-header")).at(0),
         "2/" + std::to_string(rows->size()) + " đã học · " + std::to_string(dueNow) + " đến hạn"},
        {"ĐẾN HẠN 14 NGÀY TỚI", ui->hasText("hôm nay " + std::to_string(dueToday)) ? "hôm nay " + std::to_string(dueToday) : "",
         "hôm nay " + std::to_string(dueToday)},
    };
    for (const Figure& f : figures) EXPECT_EQ(f.shown, f.expected) << f.where;
}

// A game pushed from the hub stays on the games tab's stack while another section is shown.
TEST_F(RootViewTest, APushedGameStaysWhileAnotherTabIsShown) {
    signIn();
    selectTab(AppSection::games);
    // The game is pushed on the games stack, and the loop runs until its matched counter shows.
    ui->tapId("game-KanjiConnect");
    ASSERT_TRUE(runtime.runUntil([&] {
        ui->render();
        return ui->hasId("connect-matched");
    }));
    selectTab(AppSection::dictionary);
    EXPECT_FALSE(ui->hasId("connect-screen"));
    selectTab(AppSection::games);
    // Back on games, the pushed game is still on top and the hub is not shown.
    EXPECT_TRUE(ui->hasId("connect-screen"));
    EXPECT_FALSE(ui->hasId("games-screen"));
    // Lets the game's pending work settle before teardown.
    settle();
}

}  // namespace
}  // namespace velmarin::testing
