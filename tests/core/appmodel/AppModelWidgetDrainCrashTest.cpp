// A drain of widget ratings killed at any point: after the next start every rating is applied once,
// in the vault and in the sync queue, and none is lost.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <map>
#include <random>
#include <set>
#include <thread>

#include "AppModelFixture.h"
#include "ChildProcess.h"
#include "appmodel/AccountFolder.h"
#include "native/NativeCore.h"
#include "passive/WidgetReviewQueue.h"
#include "stores/SyncStore.h"
#include "system/DateCoding.h"

using namespace velmarin;
using namespace velmarin::testing;
using namespace std::chrono_literals;

namespace {
constexpr int kCards = 20;
constexpr int kRatings = 200;
constexpr double kFirstRating = 1765360800.5;

// The kill lands in a process, not in the machine: what survives a SIGKILL is the same in memory-backed
// files, where the drains' many fsyncs cost nothing.
class MemoryBackedTemp {
public:
    MemoryBackedTemp() {
        if (const char* previous = std::getenv("TMPDIR")) previous_ = previous;
        if (std::filesystem::is_directory("/dev/shm")) ::setenv("TMPDIR", "/dev/shm", 1);
    }
    ~MemoryBackedTemp() {
        if (previous_) ::setenv("TMPDIR", previous_->c_str(), 1);
        else ::unsetenv("TMPDIR");
    }

private:
    std::optional<std::string> previous_;
};

std::string cardKey(int i) { return "kanji:" + std::to_string(i); }

std::vector<Card> snapshotCards() {
    std::vector<Card> cards;
    for (int i = 0; i < kCards; ++i) cards.push_back(makeCard(cardKey(i), "山", "núi", "N5", CardKind::kanji));
    return cards;
}
}  // namespace

// One life of the application in VELMARIN_HOME: starts, drains the widget queue, ends.
TEST(WidgetDrainCrashChild, DISABLED_DrainOnce) {
    TestRuntime runtime{std::chrono::system_clock::now()};
    auto model = AppModel::create(std::make_shared<VelmarinAPI>("http://127.0.0.1:1/api/v1"),
                                  platform::DefaultsStore::inMemory(), platform::DefaultsStore::inMemory());
    model->setPassiveSurfaces({.updateReminder = {}, .snapshotCards = [] { return SnapshotContents{std::nullopt, snapshotCards()}; }, .writeSnapshot = {}});
    ASSERT_TRUE(runtime.runUntil([&] { return model->activeTasks() == 0; }));
    model->drainWidgetReviews();
    ASSERT_TRUE(runtime.runUntil([&] { return model->activeTasks() == 0; }));
}

TEST(WidgetDrainCrash, KilledAtRandomPointsEveryRatingIsAppliedExactlyOnce) {
    MemoryBackedTemp memory;
    std::mt19937 random(20261212);
    int killedMidway = 0;
    for (int run = 0; run < 50; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        HomeOverride home;  // the children inherit it
        for (int i = 0; i < kRatings; ++i)
            WidgetReviewQueue::append({cardKey(i % kCards), 1 + i % 4, platform::fromSecondsSince1970(kFirstRating + i * 7)});
        const auto queued = signedOutFolder() / "pending_sync.json";  // the data open before any sign-in

        // The first life is killed once its queue file holds a random share of the logs (or at once).
        const std::uintmax_t threshold = std::uniform_int_distribution<std::uintmax_t>(0, 200 * 110)(random);
        pid_t child = spawnChildTest("WidgetDrainCrashChild.DISABLED_DrainOnce", {});
        ASSERT_GT(child, 0);
        int status = 0;
        // Waiting on another process, not on a timer: poll its progress with a deadline.
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        for (;;) {
            if (::waitpid(child, &status, WNOHANG) != 0) break;
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the first life never ended";
            std::this_thread::sleep_for(100us);
            std::error_code error;
            const auto size = std::filesystem::file_size(queued, error);
            if (threshold == 0 || (!error && size >= threshold)) {
                ::kill(child, SIGKILL);
                ::waitpid(child, &status, 0);
                break;
            }
        }
        if (WIFSIGNALED(status)) ++killedMidway;
        else ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

        // The next life finishes the drain.
        child = spawnChildTest("WidgetDrainCrashChild.DISABLED_DrainOnce", {});
        ASSERT_GT(child, 0);
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

        EXPECT_FALSE(std::filesystem::exists(WidgetReviewQueue::url()));
        EXPECT_FALSE(std::filesystem::exists(WidgetReviewQueue::drainingURL()));
        SyncStore sync(queued, platform::DefaultsStore::inMemory());
        sync.load();
        const auto logs = sync.pending();
        ASSERT_EQ(logs.size(), std::size_t(kRatings));
        std::set<std::pair<std::string, double>> distinct;
        for (const auto& log : logs) distinct.emplace(log.itemKey, platform::secondsSince1970(log.reviewedAt));
        EXPECT_EQ(distinct.size(), std::size_t(kRatings)) << "a rating queued twice";

        ASSERT_TRUE(NativeCore::initializeVault(signedOutFolder() / kVaultFileName));
        auto rows = NativeCore::vaultDue(std::nullopt, std::nullopt, 0, NativeCore::kDistantFuture);
        ASSERT_TRUE(rows);
        ASSERT_EQ(rows->size(), std::size_t(kCards));
        for (const VaultItemState& row : *rows) {
            SCOPED_TRACE(row.itemKey);
            EXPECT_EQ(row.reps, kRatings / kCards);
            ASSERT_TRUE(row.lastReviewUnix);
        }
    }
    EXPECT_GT(killedMidway, 25) << "the kills must land inside drains";
}
