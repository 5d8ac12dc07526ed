// A card notification from start to end on the desktop: the notifier schedules it in the local centre,
// it reaches a notification server on a private session bus at its moment, "Nhớ" pressed there reviews
// the card in the vault and queues one review log, and the next sync sends that log once to the local
// study server.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "AppModelFixture.h"
#include "NotificationBus.h"
#include "native/NativeCore.h"
#include "passive/PassiveNotifier.h"
#include "passive/PassiveSnapshot.h"
#include "stores/SyncStore.h"
#include "system/notifications/DesktopNotifications.h"
#include "system/notifications/LocalUserNotificationCenter.h"

namespace velmarin::testing {
namespace {

using namespace std::chrono_literals;

std::optional<VaultItemState> vaultRow(const std::string& type, const std::string& key) {
    auto rows = NativeCore::vaultDue(std::nullopt, std::nullopt, 0, NativeCore::kDistantFuture);
    if (!rows) return std::nullopt;
    for (const VaultItemState& row : *rows)
        if (row.itemType == type && row.itemKey == key) return row;
    return std::nullopt;
}

class PassiveNotifierDesktop : public AppModelFixture {
protected:
    void SetUp() override {
        ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start: install it with scripts/setup (package dbus-daemon)";
        ASSERT_TRUE(server.owned());
        // Points the picture cache at the test home, so the path from
        // PassiveSnapshot::imageFileURL below and the one the notifier attaches are the same file.
        PassiveSnapshot::setFileURLOverride(home.path() / "group/passive_snapshot.json");
        startServer();
        makeModel();
        // The account must exist on the local study server before login, and the vault is only
        // checked after login has settled, since both tests review cards in it.
        ASSERT_TRUE(VelmarinAPI(apiBase()).registerAccount("lan@example.vn", "matkhau-1", "Lan", "N5"));
        runTask(runtime, model->login("lan@example.vn", "matkhau-1"));
        settle();
        ASSERT_TRUE(NativeCore::vaultReady());
    }
    void TearDown() override {
        // The centre stops before the base teardown runs, and the snapshot override is cleared so
        // later tests do not inherit this home's path.
        center->stop();
        PassiveSnapshot::setFileURLOverride(std::nullopt);
        AppModelFixture::TearDown();
    }

    // Declaration order matters: the bus is built before the server that reads its address, and
    // the centre persists to notifications.json, which the second test reopens to act as a
    // restart.
    PrivateBus bus;
    RecordingServer server{bus.address()};
    std::shared_ptr<platform::LocalUserNotificationCenter> center = platform::LocalUserNotificationCenter::make(
        home.path() / "notifications.json", std::make_shared<platform::DesktopNotifications>());
};

TEST_F(PassiveNotifierDesktop, NhoOnACardReviewsItAndItsLogReachesTheServerOnce) {
    center->start();
    auto notifier = PassiveNotifier::make(center);
    auto sync = model->sync();
    // Each rating goes into the sync store's queue, which is what syncNow later pushes as
    // new_logs.
    notifier->setRecordRating([sync](const std::string& key, Rating rating, runtime::WallTime at, const std::string& id) {
        sync->enqueue(key, rating, at, id);
    });
    std::atomic<int> rated = 0;
    notifier->setOnRate([&](const std::string&, Rating) {
        ++rated;
        // The empty post wakes the runtime's loop so runUntil re-checks its condition after the
        // count changes.
        runtime::MainActor::post([] {});
    });

    Card card = makeCard("vocab:nho-1", "覚える", "nhớ", "N5");
    card.reading = "おぼえる";
    card.imagePath = "images/nho-1.png";
    card.memory = MemoryState::newState(runtime.now());
    // The bytes are only a PNG signature; the test later compares them with the file the
    // notification server received.
    const auto picture = PassiveSnapshot::imageFileURL(card);
    ASSERT_TRUE(picture);
    std::filesystem::create_directories(picture->parent_path());
    writeText(*picture, "\x89PNG\r\n\x1a\n");

    PassiveConfig config;
    // A window from hour 0 to 24 covers the whole day, so with intervalSeconds 600 the first
    // moment falls at now + 10 min and none is pushed past the window.
    config.startHour = 0;
    config.endHour = 24;
    config.intervalSeconds = 600;
    runTask(runtime, notifier->reschedule(DueQueue{{card}}, config));
    // One card still fills all 64 moments, because the schedule cycles the due order.
    ASSERT_EQ(center->pendingRequests().size(), 64u);

    // The first moment is ten minutes on.
    runtime.advance(9min);
    runtime.runUntilIdle();
    EXPECT_TRUE(server.notified().empty());
    runtime.advance(1min);
    ASSERT_TRUE(runtime.runUntil([&] { return center->shown().size() == 1; }));
    const Notified shown = server.notified().at(0);
    EXPECT_EQ(shown.summary, "覚える");
    EXPECT_EQ(shown.body, "おぼえる · nhớ");
    // Actions come in identifier/label pairs: Again "Quên", Good "Nhớ", and the default action
    // with an empty label.
    EXPECT_EQ(shown.actions, (std::vector<std::string>{"PASSIVE_AGAIN", "Quên", "PASSIVE_GOOD", "Nhớ", "default", ""}));
    EXPECT_EQ(readText(shown.imagePath), readText(*picture));

    // Pushes made during login are counted first, so only those caused by syncNow below are
    // checked.
    const std::size_t pushesBefore = requestsTo("sync/push").size();
    server.emitAction(shown.id, "PASSIVE_GOOD");
    ASSERT_TRUE(runtime.runUntil([&] { return rated == 1; }));
    // Answering one notification removes all 63 other pending moments of the same card.
    EXPECT_TRUE(center->pendingRequests().empty()) << "the card's other moments are gone";
    const auto row = vaultRow("vocab", "nho-1");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->reps, 1);
    ASSERT_EQ(sync->pendingCount(), 1u);
    const auto log = sync->pending().at(0);
    EXPECT_EQ(log.itemKey, "vocab:nho-1");
    ASSERT_TRUE(row->lastReviewUnix);
    // The vault keeps whole seconds.
    EXPECT_EQ(*row->lastReviewUnix, double(std::chrono::floor<std::chrono::seconds>(log.reviewedAt).time_since_epoch().count()))
        << "the vault and the log share the moment";
    EXPECT_TRUE(std::filesystem::exists(*picture)) << "answering never deletes the cached picture";

    // The learner closes nothing more: a later close of the answered notification does nothing.
    server.emitClosed(shown.id, 2);
    runtime.runUntilIdle();
    EXPECT_EQ(rated, 1);

    // Two syncs in a row: the first must carry the queued log and the second must carry none.
    runTask(runtime, model->syncNow());
    settle();
    runTask(runtime, model->syncNow());
    settle();
    const auto pushes = requestsTo("sync/push");
    ASSERT_EQ(pushes.size(), pushesBefore + 2);
    const auto first = nlohmann::json::parse(pushes[pushesBefore].body);
    ASSERT_EQ(first["new_logs"].size(), 1u);
    EXPECT_EQ(first["new_logs"][0]["item_key"], "vocab:nho-1");
    EXPECT_EQ(first["new_logs"][0]["rating"], "good");
    EXPECT_EQ(nlohmann::json::parse(pushes[pushesBefore + 1].body)["new_logs"].size(), 0u) << "sent once";
}

TEST_F(PassiveNotifierDesktop, ARatingWhoseLogWasNotStoredIsHandedOverAgainAfterARestartAndQueuedOnce) {
    center->start();
    auto sync = model->sync();
    std::atomic<int> recordCalls = 0;
    // Builds a record hook. With endsFirst, the first call raises recordCalls to 1 and throws
    // before enqueueing, which stands for a process that ended before storing the log. Without it,
    // each call adds one and enqueues.
    const auto recordInto = [&](bool endsFirst) {
        return [&, sync, endsFirst](const std::string& key, Rating rating, runtime::WallTime at, const std::string& id) {
            runtime::MainActor::post([] {});  // wakes the test's loop
            if (endsFirst && recordCalls++ == 0) throw std::runtime_error("the process ended before the log was stored");
            ++recordCalls;
            sync->enqueue(key, rating, at, id);
        };
    };
    auto notifier = PassiveNotifier::make(center);
    notifier->setRecordRating(recordInto(true));

    Card card = makeCard("kanji:忘", "忘", "quên", "N4", CardKind::kanji);
    PassiveConfig config;
    config.startHour = 0;
    config.endHour = 24;
    config.intervalSeconds = 600;
    runTask(runtime, notifier->reschedule(DueQueue{{card}}, config));
    runtime.advance(10min);
    ASSERT_TRUE(runtime.runUntil([&] { return center->shown().size() == 1; }));
    server.emitAction(server.notified().at(0).id, "PASSIVE_AGAIN");
    // recordCalls at 1 means the throwing call ran; the queue is still empty because nothing was
    // enqueued.
    ASSERT_TRUE(runtime.runUntil([&] { return recordCalls == 1; }));
    runtime.runUntilIdle();
    EXPECT_EQ(sync->pendingCount(), 0u);

    // The next start: a new centre over the same file and a new notifier; the response comes again.
    center->stop();
    center = platform::LocalUserNotificationCenter::make(home.path() / "notifications.json",
                                                         std::make_shared<platform::DesktopNotifications>());
    center->start();
    auto restarted = PassiveNotifier::make(center);
    restarted->setRecordRating(recordInto(false));
    ASSERT_TRUE(runtime.runUntil([&] { return sync->pendingCount() == 1; }));
    const auto log = sync->pending().at(0);
    EXPECT_EQ(log.itemKey, "kanji:忘");
    EXPECT_EQ(log.rating, "again");

    // Handled now: a further start hands nothing over.
    ASSERT_TRUE(runtime.runUntil([&] {
        return readText(home.path() / "notifications.json").find("\"responses\":[]") != std::string::npos;
    }));
    const int callsSoFar = recordCalls;
    // A third centre and notifier over the same file must make no record call and add nothing to
    // the queue.
    auto third = platform::LocalUserNotificationCenter::make(home.path() / "notifications.json",
                                                             std::make_shared<platform::DesktopNotifications>());
    auto thirdNotifier = PassiveNotifier::make(third);
    thirdNotifier->setRecordRating(recordInto(false));
    runtime.runUntilIdle();
    EXPECT_EQ(recordCalls, callsSoFar);
    EXPECT_EQ(sync->pendingCount(), 1u);
}

}  // namespace
}  // namespace velmarin::testing
