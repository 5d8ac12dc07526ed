// A widget drain running while the sign-in exchange is on the wire, and a process killed at any step
// of the drain and the two exchanges around it: after the next life the vault holds what the server
// holds, card by card.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <map>

#include <nlohmann/json.hpp>

#include "AppModelFixture.h"
#include "ChildProcess.h"
#include "appmodel/AccountFolder.h"
#include "native/NativeCore.h"
#include "passive/PassiveSnapshot.h"
#include "passive/SnapshotSurfaces.h"
#include "passive/WidgetReviewQueue.h"
#include "stores/SyncStore.h"
#include "system/AppPaths.h"
#include "system/AtomicFile.h"
#include "system/CoalescedFile.h"
#include "system/DateCoding.h"
#include "system/Uuid.h"

using namespace velmarin;
using namespace velmarin::testing;
using namespace std::chrono_literals;

namespace {
const std::string kPassword = "matkhau-1";
constexpr int kCards = 8;

// Where a life ends: between two turns of the main actor, once the condition holds.
enum class KillAt {
    never,
    signInOnTheWire,        // the sign-in exchange sent, the drain not yet run
    drainedSignInOnTheWire, // the drain done while the sign-in exchange is on the wire
    signInTimeStored,       // the sign-in exchange's server time stored
    secondOnTheWire,        // the exchange carrying the drained logs sent
    secondQueueEmptied,     // its reply taken: the sent logs left the queue
    secondTimeStored,       // its server time stored
    afterBoth,
};

void die() { ::kill(::getpid(), SIGKILL); }

// The last sync time as the account's settings file holds it: what a killed process leaves behind.
// Settings reach the file a moment after they change; writing what waits first makes the kill land at
// the earliest moment the time could be on disk.
std::optional<double> storedLastSync(const AppModel& model) {
    platform::CoalescedFile::flushAll();
    auto bytes = platform::readFile(model.studyFolder() / kAccountSettingsFileName);
    if (!bytes) return std::nullopt;
    const auto settings = nlohmann::json::parse(*bytes, nullptr, false);
    const auto found = settings.is_object() ? settings.find(SyncStore::kLastSyncedAtKey) : settings.end();
    if (found == settings.end() || !found->is_number()) return std::nullopt;
    return found->get<double>();
}

// Serves the main actor and looks at the condition every millisecond as well as after every turn:
// a step taken on the pool (a time stored) is seen before the main actor's next turn.
bool pollUntil(TestRuntime& runtime, const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline)
        if (runtime.runUntil(done, 1ms)) return true;
    return false;
}

// One life: signs in, drains the widget ratings while the sign-in exchange is on the wire, then sends
// what the drain queued; ends by itself at VELMARIN_TEST_KILL_AT.
void live(KillAt killAt) {
    TestRuntime runtime{std::chrono::system_clock::now()};
    auto defaults = platform::DefaultsStore::atFile(platform::AppPaths::appFolder() / "defaults.json");
    auto model = AppModel::create(std::make_shared<VelmarinAPI>(std::getenv("VELMARIN_TEST_API")), defaults,
                                  platform::DefaultsStore::inMemory());
    model->setPassiveSurfaces(withSnapshotSurfaces({}));
    ASSERT_TRUE(runtime.runUntil([&] { return model->activeTasks() == 0; }));

    bool signedIn = false, drained = false;
    auto timeBefore = storedLastSync(*model);
    runtime::spawn([](std::shared_ptr<AppModel> model, bool& done) -> runtime::Task<void> {
        co_await model->login(std::getenv("VELMARIN_TEST_EMAIL"), kPassword);
        done = true;
    }(model, signedIn));
    ASSERT_TRUE(pollUntil(runtime, [&] {
        const bool syncing = model->syncStatus() == AppModel::SyncStatus::syncing;
        if (syncing && !drained) {
            if (killAt == KillAt::signInOnTheWire) die();
            model->drainWidgetReviews();
            drained = true;
            if (killAt == KillAt::drainedSignInOnTheWire) die();
        }
        if (killAt == KillAt::signInTimeStored && storedLastSync(*model) != timeBefore) die();
        return signedIn && model->activeTasks() == 0;
    }));
    ASSERT_TRUE(model->isLoggedIn());
    if (!drained) model->drainWidgetReviews();

    bool sent = false;
    timeBefore = storedLastSync(*model);
    runtime::spawn([](std::shared_ptr<AppModel> model, bool& done) -> runtime::Task<void> {
        co_await model->flushSync();
        done = true;
    }(model, sent));
    ASSERT_TRUE(pollUntil(runtime, [&] {
        if (model->syncStatus() == AppModel::SyncStatus::syncing) {
            if (killAt == KillAt::secondOnTheWire) die();
            if (killAt == KillAt::secondQueueEmptied && model->sync()->pendingCount() == 0) die();
        }
        // The time may be stored in the same turn that ends the exchange: looked for at every turn.
        if (killAt == KillAt::secondTimeStored && storedLastSync(*model) != timeBefore) die();
        return sent && model->activeTasks() == 0;
    }));
    if (killAt == KillAt::afterBoth) die();
    ASSERT_TRUE(runtime.runUntil([&] { return model->activeTasks() == 0; }));
}
}  // namespace

TEST(DrainSyncKillChild, DISABLED_OneLife) {
    const char* killAt = std::getenv("VELMARIN_TEST_KILL_AT");
    live(KillAt(std::atoi(killAt ? killAt : "0")));
}

TEST(DrainSyncKill, AtEveryStepTheVaultEndsAsTheServer) {
    TempFolder serverData;
    // The server's clock is the real one: the lives run on their own clocks.
    auto started = startStudyServer(serverData.path());
    ASSERT_TRUE(started) << started.error().message;
    auto server = std::move(*started);
    VelmarinAPI api(server->apiBase());
    auto words = api.searchVocab("", "N5", kCards, false);
    ASSERT_TRUE(words && words->size() == std::size_t(kCards));
    const auto now = std::chrono::system_clock::now();

    // Another device studied every card two days ago: the server holds their states.
    SyncPushRequest other;
    other.clientId = "another-device";
    std::vector<Card> cards;
    for (const VocabDTO& word : *words) {
        cards.push_back(word.card("vi", MemoryState::newState(now)));
        other.newLogs.emplace_back(platform::makeUuid(), cards.back().itemKey, Rating::good, now - 48h);
    }

    const std::pair<KillAt, const char*> table[] = {
        {KillAt::never, "no kill"},
        {KillAt::signInOnTheWire, "sign-in exchange on the wire, before the drain"},
        {KillAt::drainedSignInOnTheWire, "drained while the sign-in exchange is on the wire"},
        {KillAt::signInTimeStored, "the sign-in exchange's time stored"},
        {KillAt::secondOnTheWire, "the drained logs on the wire"},
        {KillAt::secondQueueEmptied, "their reply taken, the queue emptied"},
        {KillAt::secondTimeStored, "their exchange's time stored"},
        {KillAt::afterBoth, "after both exchanges"},
    };
    int account = 0;
    for (const auto& [killAt, name] : table) {
        SCOPED_TRACE(name);
        HomeOverride home;  // the lives inherit it
        // A learner of its own for each row, so every row starts from the same server states.
        const std::string email = "lan" + std::to_string(account++) + "@example.vn";
        ASSERT_TRUE(api.registerAccount(email, kPassword, "Lan", "N5"));
        other.userId = email;
        ASSERT_TRUE(api.syncPush(other));

        // The board showed the cards for this learner, who rated each of them an hour ago.
        PassiveSnapshot::write(cards, 64, accountTag(accountFolder(email)));
        for (int i = 0; i < kCards; ++i)
            WidgetReviewQueue::append({cards[std::size_t(i)].itemKey, 1 + i % 4,
                                       platform::fromSecondsSince1970(std::floor(platform::secondsSince1970(now - 1h)) + i),
                                       accountTag(accountFolder(email))});

        const std::vector<std::string> env{"VELMARIN_TEST_API=" + server->apiBase(), "VELMARIN_TEST_EMAIL=" + email,
                                           "VELMARIN_TEST_KILL_AT=" + std::to_string(int(killAt))};
        for (int life = 0; life < 2; ++life) {
            pid_t child = spawnChildTest("DrainSyncKillChild.DISABLED_OneLife",
                                         life == 0 ? env : std::vector<std::string>{env[0], env[1], "VELMARIN_TEST_KILL_AT=0"});
            ASSERT_GT(child, 0);
            int status = 0;
            ::waitpid(child, &status, 0);
            const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
            if (life == 0 && killAt != KillAt::never) EXPECT_TRUE(killed) << "the life ended where the row says";
            else EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "life " << life;
        }

        SyncPushRequest everything;
        everything.clientId = everything.userId = email;
        auto reply = api.syncPush(everything);
        ASSERT_TRUE(reply);
        std::map<std::string, std::pair<std::int64_t, std::int64_t>> onServer, inVault;
        for (const auto& state : reply->updatedCards)
            onServer[state.itemKey] = {state.reps, std::int64_t(platform::secondsSince1970(state.dueDate))};
        ASSERT_TRUE(NativeCore::initializeVault(accountFolder(email) / kVaultFileName));
        auto rows = NativeCore::vaultDue(std::nullopt, std::nullopt, 0, NativeCore::kDistantFuture);
        ASSERT_TRUE(rows);
        for (const auto& row : *rows)
            if (row.reps > 0) inVault[row.itemType + ":" + row.itemKey] = {row.reps, std::int64_t(row.dueUnix)};
        EXPECT_EQ(inVault, onServer);
        for (const auto& [key, state] : onServer) EXPECT_EQ(state.first, 2) << key << ": the other device's and the board's";
        EXPECT_TRUE(WidgetReviewQueue::pending().empty());
    }
}
