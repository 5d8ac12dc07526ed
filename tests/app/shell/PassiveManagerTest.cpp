// The passive manager over the real model and local study server, with a recording notifier, a fake
// background-task scheduler and a recording widget centre.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "PassiveFixture.h"
#include "native/NativeCore.h"
#include "passive/PassiveConfigStore.h"
#include "passive/PassiveSnapshot.h"
#include "stores/StreakStore.h"
#include "stores/SyncStore.h"
#include "system/Log.h"

namespace velmarin::testing {
namespace {

using namespace std::chrono_literals;
// The background task identifier the manager is expected to register and to ask the fake scheduler
// to run.
constexpr const char* kRefresh = "app.velmarin.passiveRefresh";

class PassiveManagerTest : public PassiveFixture {
protected:
    void start() {
        // Quiescing lets the start-up work end, the authorisation request and the first schedule
        // included.
        manager->start(model);
        quiesce();
    }
    // Every deck change the manager heard has been followed to its reload (pictures download first).
    void followDecks() {
        quiesce();
        // Each deck change logs one "onDeckChanged:" line and, once its pictures have downloaded,
        // one widget reload; waiting until the two counts match means every change has reached its
        // reload.
        ASSERT_TRUE(runtime.runUntil([&] { return std::size_t(widgets.allReloads()) == log.count("onDeckChanged:"); }));
        quiesce();
    }
    void signIn() {
        // Sign-in changes the deck, so its reload is followed before the test counts anything.
        PassiveFixture::signIn();
        followDecks();
    }
    void loadDeck() {
        runTask(runtime, model->loadDeck());
        followDecks();
    }

    // Built with the test object, before SetUp runs, so it captures the passive lines from the
    // manager's creation on; it replaces the global log sink while it lives.
    PassiveLog log;
    void saveConfig(PassiveConfig config) {
        // The manager reads its settings from the standard defaults; the quiesce lets its observer
        // react to the save.
        PassiveConfigStore::save(config, *standardDefaults);
        quiesce();
    }
};

TEST_F(PassiveManagerTest, StartActsOnlyTheFirstTime) {
    start();
    auto other = AppModel::create(model->api(), platform::DefaultsStore::inMemory(), platform::DefaultsStore::inMemory());
    // A second start with another model must change nothing.
    manager->start(other);
    quiesce();
    // The other model's own tasks are served to their end before the checks.
    ASSERT_TRUE(runtime.runUntil([&] { return other->activeTasks() == 0; }));

    EXPECT_EQ(manager->app(), model) << "the first model is kept";
    EXPECT_EQ(scheduler.registrations(), std::vector<std::string>{kRefresh});
    EXPECT_EQ(notifier.rateHandlersSet, 1);
    EXPECT_EQ(notifier.authorizationRequests, 1);
    EXPECT_EQ(log.count("PassiveManager started, auth will be requested"), 1u);
    EXPECT_TRUE(scheduler.pendingRequests().empty()) << "the first refresh is asked for at the first background entry";
    // The first schedule follows authorisation, from the model's (empty) due queue: nothing to schedule.
    EXPECT_EQ(notifier.cancels, 1);

    // Saving any config wakes the settings observer once; a second observer from the second start
    // would make this 3.
    saveConfig(PassiveConfig{});
    EXPECT_EQ(notifier.cancels, 2) << "one settings observer, not two";
}

TEST_F(PassiveManagerTest, ADeckOf100WritesTheFirst64CachesTwelvePicturesReloadsOnceAndSchedulesAll) {
    start();
    signIn();
    const int reloadsBefore = widgets.allReloads();
    const auto reschedulesBefore = notifier.reschedules.size();

    loadDeck();
    const auto& deck = model->dueQueue().cards;
    ASSERT_EQ(deck.size(), std::size_t(kSampleWords));
    EXPECT_EQ(log.count("onDeckChanged: 100 cards"), 1u);

    const auto snapshot = PassiveSnapshot::read();
    // The snapshot keeps the first 64 cards of the 100, in deck order.
    EXPECT_EQ(keys(snapshot), keys({deck.begin(), deck.begin() + 64})) << "the first 64, in the order handed over";
    EXPECT_EQ(pictures(), 12u);
    EXPECT_EQ(widgets.allReloads(), reloadsBefore + 1);
    ASSERT_EQ(notifier.reschedules.size(), reschedulesBefore + 1);
    // The notifier, unlike the snapshot, gets the whole deck.
    EXPECT_EQ(keys(notifier.reschedules.back().deck.cards), keys(deck)) << "every card goes to the notifier";
    EXPECT_EQ(log.count("reschedule: 100 cards, enabled=true"), 1u);
    EXPECT_EQ(log.count("reschedule: done"), 1u);
}

TEST_F(PassiveManagerTest, AnEmptyDeckWritesAnEmptySnapshotReloadsAndCancels) {
    start();
    signIn();
    loadDeck();
    ASSERT_FALSE(PassiveSnapshot::read().empty());
    const int reloads = widgets.allReloads();
    const int cancels = notifier.cancels;
    const auto reschedules = notifier.reschedules.size();

    // With no N1 word in the samples the reload yields an empty deck.
    model->selectLevel("N1");  // the samples have no N1 word
    loadDeck();
    ASSERT_TRUE(model->dueQueue().isEmpty());
    EXPECT_TRUE(PassiveSnapshot::read().empty());
    // Even when empty, the snapshot is written with the signed-in learner's account.
    EXPECT_EQ(readText(PassiveSnapshot::url()), R"({"account":"hoa@velmarin.app","cards":[]})") << "written for the learner";
    EXPECT_EQ(widgets.allReloads(), reloads + 1);
    EXPECT_EQ(notifier.cancels, cancels + 1);
    // With no cards, only a cancel is sent to the notifier and no reschedule.
    EXPECT_EQ(notifier.reschedules.size(), reschedules);
}

TEST_F(PassiveManagerTest, SettingsChangesReloadTheConfigAndRescheduleButKeepThePendingRefresh) {
    start();
    signIn();
    loadDeck();
    const auto beforeBackground = notifier.reschedules.size();
    // A background entry first, so a refresh request is pending before the settings change.
    manager->appDidEnterBackground();
    ASSERT_TRUE(runtime.runUntil([&] { return notifier.reschedules.size() == beforeBackground + 1; }));
    quiesce();
    const auto pending = scheduler.pendingRequests();
    ASSERT_EQ(pending.size(), 1u);
    const auto submissions = scheduler.submissions().size();
    const auto reschedules = notifier.reschedules.size();

    PassiveConfig off;
    off.enabled = false;
    off.intervalSeconds = 60;
    // Disabled with a 60-second interval: the manager reschedules with the new config but leaves
    // the pending refresh alone.
    saveConfig(off);

    EXPECT_FALSE(manager->config().enabled);
    EXPECT_EQ(manager->config().intervalSeconds, 60);
    ASSERT_EQ(notifier.reschedules.size(), reschedules + 1);
    EXPECT_FALSE(notifier.reschedules.back().config.enabled) << "the notifier is told to schedule nothing";
    EXPECT_EQ(notifier.reschedules.back().deck.count(), std::size_t(kSampleWords)) << "from the model's due queue";
    EXPECT_EQ(scheduler.pendingRequests(), pending) << "the pending refresh keeps its date";
    EXPECT_EQ(scheduler.submissions().size(), submissions);

    manager->appDidEnterBackground();
    quiesce();
    ASSERT_EQ(scheduler.pendingRequests().size(), 1u);
    // The new interval applies only to the next request: the next background entry dates it 60
    // seconds on.
    EXPECT_EQ(scheduler.pendingRequests()[0].earliestBeginDate, runtime.now() + 60s) << "the next request takes it";
}

TEST_F(PassiveManagerTest, BackgroundEntryWritesTheDueOrderAsksForARefreshAndReschedulesWithoutAReload) {
    start();
    signIn();
    loadDeck();
    // Two cards reviewed in the vault and overdue a day later come first: the due order differs from
    // the stored order.
    for (std::size_t i : {5u, 9u}) ASSERT_TRUE(NativeCore::vaultReview(model->dueQueue().cards[i], Rating::again, runtime.now()));
    // A day on, the two cards rated "again" are overdue, and the reload brings them back with
    // their new memory.
    runtime.advance(24h);
    loadDeck();
    const int reloads = widgets.allReloads();
    const auto reschedules = notifier.reschedules.size();

    manager->appDidEnterBackground();
    const auto ordered = model->dueQueue().ordered(runtime.now());
    ASSERT_NE(keys(ordered), keys(model->dueQueue().cards));
    // The snapshot is written during the call, before the asynchronous reschedule, and in due
    // order rather than in stored order.
    EXPECT_EQ(keys(PassiveSnapshot::read()), keys({ordered.begin(), ordered.begin() + 64})) << "written before it returns";
    EXPECT_EQ(scheduler.pendingRequests(),
              (std::vector<platform::AppRefreshRequest>{{kRefresh, runtime.now() + std::chrono::seconds(900)}}));
    // The reschedule waits for the pictures, so the loop is served until it arrives.
    ASSERT_TRUE(runtime.runUntil([&] { return notifier.reschedules.size() == reschedules + 1; }));  // after the pictures
    EXPECT_EQ(keys(notifier.reschedules.back().deck.cards), keys(ordered));
    // A background entry reschedules but never reloads the widgets.
    EXPECT_EQ(widgets.allReloads(), reloads);
}

TEST_F(PassiveManagerTest, BackgroundEntryBeforeStartWritesTheSnapshotBackAndReschedulesFromIt) {
    std::vector<Card> stored;
    for (int i = 0; i < 70; ++i) {
        Card card;
        card.itemKey = "vocab:" + std::to_string(i);
        card.expression = "語";
        card.meaning = "từ";
        card.level = "N5";
        card.memory.due = runtime.now();
        stored.push_back(card);
    }
    // A snapshot of 70 cards, as a previous run might leave it, with no model and no start.
    PassiveSnapshot::write(stored, 70);
    ASSERT_EQ(PassiveSnapshot::read().size(), 70u);

    manager->appDidEnterBackground();
    quiesce();
    // With no model, the manager reads the snapshot as its deck, writes back only its first 64
    // cards, and reschedules all 70.
    EXPECT_EQ(PassiveSnapshot::read().size(), 64u);
    ASSERT_EQ(notifier.reschedules.size(), 1u);
    EXPECT_EQ(notifier.reschedules[0].deck.count(), 70u) << "from the deck read, as it was";
    EXPECT_EQ(pictures(), 0u);
    // The refresh request is submitted even though no launch handler is registered yet.
    EXPECT_EQ(scheduler.submissions().size(), 1u) << "asked for, though nothing is registered yet";
}

TEST_F(PassiveManagerTest, ARefreshWithAnEmptySnapshotAsksForTheNextCancelsAndSucceeds) {
    start();
    const int cancels = notifier.cancels;
    // A fired task is returned only for a registered identifier, so the assert also checks the
    // registration from start.
    auto task = scheduler.fire(kRefresh);
    ASSERT_TRUE(task);
    quiesce();
    EXPECT_EQ(scheduler.pendingRequests(),
              (std::vector<platform::AppRefreshRequest>{{kRefresh, runtime.now() + std::chrono::seconds(900)}}));
    EXPECT_EQ(notifier.cancels, cancels + 1);
    EXPECT_EQ(task->result(), true);
    EXPECT_EQ(task->completionCalls(), 1u);
}

TEST_F(PassiveManagerTest, AnExpiredRefreshIsCompletedOnceAsFailed) {
    start();
    signIn();
    loadDeck();
    // The recording notifier's reschedule now takes five seconds of the manual clock, which leaves
    // room to expire the task mid-work.
    notifier.rescheduleTime = 5s;

    // Expiry while the reschedule runs: failed at once; the reschedule still ends, and completes nothing.
    auto running = scheduler.fire(kRefresh);
    // Serving the loop starts the refresh's reschedule without letting its five seconds pass.
    runtime.runUntilIdle();
    const auto started = notifier.reschedules.size();
    const int finished = notifier.finishedReschedules;
    ASSERT_GT(started, 0u);
    EXPECT_EQ(keys(notifier.reschedules.back().deck.cards), keys(PassiveSnapshot::read())) << "from the snapshot";
    running->expire();
    // Expiry fails the task at once, while its reschedule is still running.
    EXPECT_EQ(running->result(), false);
    runtime.advance(5s);
    quiesce();
    // The reschedule still finishes after its five seconds, but the task is not completed a second
    // time.
    EXPECT_EQ(notifier.finishedReschedules, finished + 1);
    EXPECT_EQ(running->completionCalls(), 1u);

    // Expiry before the work begins: the work is skipped.
    auto early = scheduler.fire(kRefresh);
    // Expired before the loop ran its work: no reschedule starts, and the task is completed once,
    // as failed.
    early->expire();
    runtime.advance(5s);
    quiesce();
    EXPECT_EQ(notifier.reschedules.size(), started);
    EXPECT_EQ(early->result(), false);
    EXPECT_EQ(early->completionCalls(), 1u);
}

TEST_F(PassiveManagerTest, AGoodFromACardNotificationQueuesOneLogAndSyncsOnce) {
    start();
    signIn();
    loadDeck();
    const Card card = model->dueQueue().cards[3];
    const std::size_t pushes = requestsTo("sync/push");
    const auto streak = model->streak().todayCount();
    ASSERT_TRUE(notifier.recordRating);
    ASSERT_TRUE(notifier.onRate);

    std::atomic<bool> responded = false;
    std::size_t storedBeforeAnnounced = 0;
    // `sync` is taken from the model on the main thread when the lambda is made; the other thread
    // then reads only the sync store's pending count.
    std::thread responder([&, sync = model->sync()] {  // the notifier's thread: the log is stored, then announced
        notifier.recordRating(card.itemKey, Rating::good, runtime.clock().wallNow(), "6f1c1d3e-5a2b-4c7d-8e9f-0a1b2c3d4e5f");
        // The count after `recordRating` and before `onRate` shows that the log is stored before
        // the rating is announced.
        storedBeforeAnnounced = sync->pendingCount();
        notifier.onRate(card.itemKey, Rating::good);
        responded = true;
    });
    ASSERT_TRUE(runtime.runUntil([&] { return responded.load(); }));
    responder.join();
    EXPECT_EQ(storedBeforeAnnounced, 1u) << "stored before the response counts as handled";
    // The announced rating leads to exactly one push; the quiesce and the repeat check make sure
    // no second push follows.
    ASSERT_TRUE(runtime.runUntil([&] { return requestsTo("sync/push") == pushes + 1; }));
    quiesce();
    EXPECT_EQ(requestsTo("sync/push"), pushes + 1);
    std::vector<nlohmann::json> logs;
    // Each push body's new_logs are gathered: one log, with the key, rating and id the notifier
    // gave.
    for (const auto& request : server->seenRequests())
        if (request.path == "/api/v1/sync/push")
        {
            const auto body = nlohmann::json::parse(request.body);
            for (const auto& entry : body.at("new_logs")) logs.push_back(entry);
        }
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].at("item_key"), card.itemKey);
    EXPECT_EQ(logs[0].at("rating"), "good");
    EXPECT_EQ(logs[0].at("id"), "6f1c1d3e-5a2b-4c7d-8e9f-0a1b2c3d4e5f");
    // The rating goes through the notifier's path, so the model's streak count is unchanged.
    EXPECT_EQ(model->streak().todayCount(), streak) << "not the model's review recording";
    EXPECT_EQ(model->sync()->pendingCount(), 0u);
}


// The notifier reviews the card in the vault and stores its log; the card must move on in the deck and
// stay reviewed in the deck (and the snapshot) the next start builds.
TEST_F(PassiveManagerTest, ACardRatedOnANotificationIsNotDueAfterARestart) {
    start();
    signIn();
    loadDeck();
    const Card card = model->dueQueue().cards[3];
    ASSERT_EQ(card.memory.reps, 0);

    std::atomic<bool> responded = false;
    // The vault review comes before the log is recorded and the rating announced, all off the main
    // thread.
    std::thread responder([&] {  // the notifier's thread, as PassiveNotifier::didReceive does it
        const auto at = runtime.clock().wallNow();
        EXPECT_TRUE(NativeCore::vaultReview(card, Rating::good, at));
        notifier.recordRating(card.itemKey, Rating::good, at, "0b7e4a52-8d1c-4f3e-9a6b-2c5d7e8f9a01");
        notifier.onRate(card.itemKey, Rating::good);
        responded = true;
    });
    ASSERT_TRUE(runtime.runUntil([&] { return responded.load(); }));
    responder.join();
    followDecks();
    auto inDeck = [&](const std::vector<Card>& cards) {
        for (const Card& each : cards)
            if (each.itemKey == card.itemKey) return each;
        // A missing card is a test failure; the empty card returned keeps the checks running
        // without reading past the deck.
        ADD_FAILURE() << card.itemKey << " not in the deck";
        return Card{};
    };
    // The rating changes the deck: after it the card has one rep and is due later than now.
    EXPECT_EQ(inDeck(model->dueQueue().cards).memory.reps, 1) << "the deck moved on at once";
    EXPECT_GT(inDeck(model->dueQueue().cards).memory.due, runtime.clock().wallNow());

    // The next start: a new model over the same folder builds its deck again from the server.
    manager.reset();
    // Manager and model go first, and the loop is drained so the old model's work ends before a
    // new one is built over the same defaults and server.
    model.reset();
    runtime.runUntilIdle();
    model = AppModel::create(std::make_shared<VelmarinAPI>(server->apiBase(), std::chrono::milliseconds(5000)),
                             defaults, standardDefaults);
    manager = PassiveManager::create({.notifier = &notifier, .scheduler = &scheduler, .widgets = &widgets,
                                      .defaults = standardDefaults});
    settle();
    start();
    // The new model signs in and rebuilds its deck from the server; the card must come back with
    // its rep, in the deck and in the snapshot.
    runTask(runtime, model->login("hoa@velmarin.app", "matkhau"));
    followDecks();
    loadDeck();
    const Card again = inDeck(model->dueQueue().cards);
    EXPECT_EQ(again.memory.reps, 1);
    EXPECT_GT(again.memory.due, runtime.clock().wallNow()) << "not due again";
    EXPECT_EQ(inDeck(PassiveSnapshot::read()).memory.reps, 1) << "the widget snapshot holds it reviewed";
}

}  // namespace
}  // namespace velmarin::testing
