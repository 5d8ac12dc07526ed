// Passive learning end to end in the application: the window group on a temporary home against the
// local study server, with the program's own background-task runner (on the manual clock), widget
// centre and search index, and the card notifier over a recording notification centre.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

#include "PassiveFixture.h"
#include "native/NativeCore.h"
#include "passive/PassiveNotifier.h"
#include "passive/PassiveSnapshot.h"
#include "shell/PassiveLearning.h"
#include "shell/entry/SearchCommand.h"
#include "shell/entry/VelmarinIOSApp.h"
#include "system/background/BackgroundTaskRunner.h"
#include "system/notifications/RecordingUserNotificationCenter.h"
#include "system/search/FileSearchIndex.h"
#include "ui/Host.h"

namespace velmarin::testing {
namespace {

using namespace std::chrono_literals;

// The runner, with every task it hands out kept for the test.
class KeptTasks final : public platform::BackgroundTaskScheduler {
public:
    // Holds the inner scheduler by reference; in the fixture the runner is declared just before
    // this wrapper, so it is built first and outlives it.
    explicit KeptTasks(platform::BackgroundTaskScheduler& inner) : inner_(inner) {}
    bool registerLaunchHandler(const std::string& identifier, LaunchHandler handler) override {
        // Each task the inner runner launches is kept in `tasks` before the caller's handler sees
        // it, so the test can later read its result and how many times it was completed, even
        // after the handler has let go of it.
        return inner_.registerLaunchHandler(identifier, [this, handler](std::shared_ptr<platform::AppRefreshTask> task) {
            tasks.push_back(task);
            handler(task);
        });
    }
    // Requests go straight to the runner, so `pendingRequests` shows the runner's own queue and
    // its dates on the manual clock.
    Expected<void> submit(platform::AppRefreshRequest request) override { return inner_.submit(std::move(request)); }
    std::vector<platform::AppRefreshRequest> pendingRequests() const override { return inner_.pendingRequests(); }

    std::vector<std::shared_ptr<platform::AppRefreshTask>> tasks;

private:
    platform::BackgroundTaskScheduler& inner_;
};

class PassiveEndToEnd : public PassiveFixture {
protected:
    // The fixture's base builds the model and its own manager first; the installed manager here
    // gets the real notifier over the authorised recording centre, the kept runner and the file
    // widget centre, and the window's start-up work runs in the final quiesce.
    void SetUp() override {
        PassiveFixture::SetUp();
        notifier = PassiveNotifier::make(center);
        passive = PassiveManager::install({.notifier = notifier.get(), .scheduler = &tasks, .widgets = &reloads,
                                           .defaults = standardDefaults},
                                          *hooks);
        application = std::make_unique<VelmarinIOSApp>([this] { return model; });
        window = application->makeWindow();
        window->put(hooks);
        window->render();
        quiesce();
    }
    // Torn down in reverse of SetUp: the window and the application go before the passive manager
    // they reach through the hooks.
    void TearDown() override {
        window.reset();
        application.reset();
        passive.reset();
        PassiveFixture::TearDown();
    }
    // A failed read is recorded as a test failure and gives -1.
    std::int64_t reloadGeneration() const {
        auto read = platform::readWidgetReloads(reloads.file());
        EXPECT_TRUE(read);
        return read ? read->all : -1;
    }
    // The item keys of the pending card requests.
    std::set<std::string> pendingCardKeys() {
        std::set<std::string> found;
        for (const auto& request : center->pendingRequests()) {
            const auto& info = request.content.userInfo;
            // `rfind(prefix, 0) == 0` is a prefix test: only the notifier's card requests that
            // carry an item key count, and the set folds repeated keys.
            if (request.identifier.rfind(PassiveNotifier::requestPrefix, 0) == 0 && info.contains("itemKey"))
                found.insert(info.at("itemKey").get<std::string>());
        }
        return found;
    }
    std::string search(const std::string& text) {
        // The index is written in the background; waiting here keeps a search from reading the
        // file before the last save or removal reached it.
        searchIndex.waitUntilDone();
        std::ostringstream out, err;
        runSearch(searchIndex.file(), text, out, err);
        return out.str();
    }

    platform::BackgroundTaskRunner runner{runtime.loop()};
    KeptTasks tasks{runner};
    platform::FileWidgetCenter reloads;
    platform::FileSearchIndex searchIndex;
    platform::SearchableIndex::ScopedInstall searchInstalled{searchIndex};
    PassiveLog log;
    std::shared_ptr<platform::RecordingUserNotificationCenter> center =
        std::make_shared<platform::RecordingUserNotificationCenter>(platform::AuthorizationStatus::authorized);
    std::shared_ptr<PassiveNotifier> notifier;
    std::shared_ptr<PassiveLearning> hooks = std::make_shared<PassiveLearning>();
    std::shared_ptr<PassiveManager> passive;
    std::unique_ptr<VelmarinIOSApp> application;
    std::unique_ptr<ui::Host> window;
};

TEST_F(PassiveEndToEnd, DeckBackgroundAndRefreshFollowTheLearner) {
    ASSERT_TRUE(passive->isStarted()) << "the window's start-up task starts passive learning";
    EXPECT_EQ(passive->app(), model);

    signIn();
    // Taken after sign-in, so the reload awaited next is the one the deck load causes.
    const std::int64_t generation = reloadGeneration();
    runTask(runtime, model->loadDeck());
    ASSERT_TRUE(runtime.runUntil([&] { return reloadGeneration() > generation; })) << "the reload generation moves";
    quiesce();
    const auto deck = model->dueQueue().cards;
    ASSERT_EQ(deck.size(), std::size_t(kSampleWords));
    // 100 cards in the deck, 64 in the snapshot, 12 pictures cached for the widget.
    EXPECT_EQ(keys(PassiveSnapshot::read()), keys({deck.begin(), deck.begin() + 64}));
    EXPECT_EQ(pictures(), 12u);
    ASSERT_TRUE(runtime.runUntil([&] { return !pendingCardKeys().empty(); })) << "card requests are pending";
    for (const auto& key : pendingCardKeys())
        EXPECT_TRUE(std::any_of(deck.begin(), deck.end(), [&](const Card& card) { return card.itemKey == key; })) << key;

    // Two cards reviewed and overdue a day later lead the due order.
    for (std::size_t i : {7u, 11u}) ASSERT_TRUE(NativeCore::vaultReview(deck[i], Rating::again, runtime.now()));
    // A day on, the two cards rated "again" are overdue and lead the due order, while the stored
    // deck order is unchanged.
    runtime.advance(24h);
    const std::int64_t beforeReload = reloadGeneration();
    runTask(runtime, model->loadDeck());
    ASSERT_TRUE(runtime.runUntil([&] { return reloadGeneration() > beforeReload; }));
    quiesce();
    EXPECT_TRUE(tasks.pendingRequests().empty()) << "no refresh is asked for before the first background entry";

    // The tab is hidden: the window's scene goes to the background.
    const std::int64_t beforeHidden = reloadGeneration();
    window->setScenePhase(ui::ScenePhase::background);
    const auto ordered = model->dueQueue().ordered(runtime.now());
    // Both cards were reviewed at the same moment; the earlier in the deck, index 7, comes first.
    ASSERT_EQ(ordered.front().itemKey, deck[7].itemKey);
    EXPECT_EQ(keys(PassiveSnapshot::read()), keys({ordered.begin(), ordered.begin() + 64}));
    const runtime::WallTime hiddenAt = runtime.now();
    // The refresh is first asked for at this background entry, for 900 seconds after it.
    EXPECT_EQ(tasks.pendingRequests(),
              (std::vector<platform::AppRefreshRequest>{{PassiveManager::kBackgroundTaskIdentifier, hiddenAt + 900s}}));
    // The background reschedule uses the model's whole deck, hence 100 cards rather than the
    // snapshot's 64.
    ASSERT_TRUE(runtime.runUntil([&] { return log.count("reschedule: 100 cards") >= 1; }));
    quiesce();
    EXPECT_EQ(reloadGeneration(), beforeHidden) << "no reload at background entry";

    // Just before its date nothing runs; at its date the refresh reschedules from the snapshot.
    const std::size_t fromSnapshot = log.count("reschedule: 64 cards");
    // At 899 seconds no task has been launched; the extra second reaches the requested date and
    // the runner hands out exactly one.
    runtime.advance(899s);
    EXPECT_TRUE(tasks.tasks.empty());
    runtime.advance(1s);
    ASSERT_EQ(tasks.tasks.size(), 1u);
    // The notifier's reschedule runs on the pool; the task is completed when it has ended.
    ASSERT_TRUE(runtime.runUntil([&] { return tasks.tasks[0]->result().has_value(); }));
    quiesce();
    // The refresh reschedules from the snapshot, so the 64-card line grows by one.
    EXPECT_EQ(log.count("reschedule: 64 cards"), fromSnapshot + 1);
    EXPECT_EQ(tasks.tasks[0]->result(), true);
    EXPECT_EQ(tasks.tasks[0]->completionCalls(), 1u);
    // The next request is dated 900 seconds after the refresh's launch: 900 + 900 = 1800 seconds
    // after the background entry.
    EXPECT_EQ(tasks.pendingRequests(), (std::vector<platform::AppRefreshRequest>{
                                           {PassiveManager::kBackgroundTaskIdentifier, hiddenAt + 1800s}}))
        << "the next one, asked for before the work";
    runtime.advance(30s);
    EXPECT_EQ(tasks.tasks[0]->completionCalls(), 1u) << "the end of its time changes nothing";
}

TEST_F(PassiveEndToEnd, SavingAndUnsavingChangesWhatSearchFinds) {
    signIn();
    auto& saved = model->savedItems();
    // A toggle saves an item that isn't saved and removes one that is; the repeat of this call
    // below unsaves the word.
    saved.toggle(SavedItemsStore::Kind::vocab, "42", "猫", "ねこ", "con mèo", "N5");
    saved.toggle(SavedItemsStore::Kind::grammar, "g7", "〜たい", "", "muốn", "N5");
    settle();
    // "MEO" finds "con mèo": case and diacritics are ignored. A vocab line is kind:id, expression,
    // then reading and meaning joined by " · ".
    EXPECT_EQ(search("MEO"), "vocab:42\t猫\tねこ · con mèo\n");
    // The grammar item's own fields don't contain "Ngữ pháp", yet a search for it finds the item;
    // with an empty reading, only the meaning is printed.
    EXPECT_EQ(search("Ngữ pháp"), "grammar:g7\t〜たい\tmuốn\n");

    saved.toggle(SavedItemsStore::Kind::vocab, "42", "猫", "ねこ", "con mèo", "N5");
    settle();
    // After the unsave the word is gone from the index, while the grammar item is still found by
    // its unaccented meaning.
    EXPECT_EQ(search("meo"), "");
    EXPECT_EQ(search("muon"), "grammar:g7\t〜たい\tmuốn\n");
}

}  // namespace
}  // namespace velmarin::testing
