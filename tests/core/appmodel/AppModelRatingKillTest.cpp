// The program killed at random moments while the learner rates cards: every review the vault holds
// reaches the server's log after the next life, once, and nothing more does.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <thread>

#include <sqlite3.h>

#include "AppModelFixture.h"
#include "ChildProcess.h"
#include "appmodel/AccountFolder.h"
#include "native/NativeCore.h"
#include "stores/StudyStore.h"
#include "system/AppPaths.h"

using namespace velmarin;
using namespace velmarin::testing;
using namespace std::chrono_literals;

namespace {
// The one password used both by the parent's registration and by every life's sign-in.
const std::string kKillPassword = "matkhau-1";
// Fifty lives, each followed by a sending life; the final checks want more than 50 reviews in all
// and more than 37 (50 * 3 / 4 in integer division) lives that were ended by the kill.
constexpr int kLives = 50;
constexpr int kRatingsPerLife = 30;

// An unset variable gives an empty string rather than a null pointer.
std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// One life: starts, signs in (the exchange sends what the last life left), then either rates the deck's
// cards as the study screen does, saying so in the marker file, until it is killed or runs out, or
// only sends what waits.
void live(bool rate) {
    TestRuntime runtime{std::chrono::system_clock::now()};
    // Defaults kept in a file under the application folder, so the email one life stores is there
    // for the next life in the same inherited home.
    auto defaults = platform::DefaultsStore::atFile(platform::AppPaths::appFolder() / "defaults.json");
    auto model = AppModel::create(std::make_shared<VelmarinAPI>(env("VELMARIN_TEST_API")), defaults,
                                  platform::DefaultsStore::inMemory());
    // Lets the model's start-up tasks finish before signing in.
    ASSERT_TRUE(runtime.runUntil([&] { return model->activeTasks() == 0; }));
    runTask(runtime, model->login(env("VELMARIN_TEST_EMAIL"), kKillPassword));
    ASSERT_TRUE(model->isLoggedIn());
    // The sending life flushes what waits and returns only once no task runs, so the parent reads
    // the server's log after everything was sent.
    if (!rate) {
        runTask(runtime, model->flushSync());
        ASSERT_TRUE(runtime.runUntil([&] { return model->activeTasks() == 0; }));
        return;
    }
    runTask(runtime, model->loadDeck());
    ASSERT_FALSE(model->dueQueue().cards.empty());
    StudyStore store;
    // Every rating goes through recordReview, the same path the study screen takes.
    store.setOnCardRated([&](const Card& card, Rating rating, const StudyStore::Graded& graded) {
        model->recordReview(card, rating, graded);
    });
    store.start(model->dueQueue().cards, StudyStore::Mode::flashcard);
    // Written only once the deck is loaded and the store started, so the parent's kill can land no
    // earlier than just before the first rating.
    std::ofstream(env("VELMARIN_TEST_MARKER")) << "rating";
    // Seeded by the process id, so each life pauses differently between ratings.
    std::mt19937 random(unsigned(::getpid()));
    // Ends after 30 ratings or when the store has no current card left.
    for (int i = 0; i < kRatingsPerLife && store.current(); ++i) {
        // i = 0, 5, 10, 15, 20, 25 rate again, so 6 of 30 ratings; the rest rate good.
        store.rate(i % 5 == 0 ? Rating::again : Rating::good, runtime.now());
        runtime.advance(100ms);  // 3 s in all: the 4 s wait before the exchange never ends here
        // Serves the main actor between two keys, as the page does, for 0 to 7 ms.
        runtime.runUntil([] { return false; }, std::chrono::milliseconds(random() % 8));
    }
    // Reached only when the kill came late: the life ends with no task running.
    ASSERT_TRUE(runtime.runUntil([&] { return model->activeTasks() == 0; }));
}

// Opens the account's vault and sums reps over the rows due between 0 and the distant future, so
// rows not yet due count as well; a failed open or read gives 0 with a failed expectation.
std::int64_t vaultReviews(const std::string& email) {
    EXPECT_TRUE(NativeCore::initializeVault(accountFolder(email) / kVaultFileName));
    auto rows = NativeCore::vaultDue(std::nullopt, std::nullopt, 0, NativeCore::kDistantFuture);
    EXPECT_TRUE(rows);
    std::int64_t reviews = 0;
    if (rows)
        for (const VaultItemState& row : *rows) reviews += row.reps;
    return reviews;
}

// Counts the server's review_logs rows for the email; stays -1 when the file does not open or no
// row comes back.
std::int64_t serverLogs(const std::filesystem::path& serverData, const std::string& email) {
    sqlite3* db = nullptr;
    std::int64_t count = -1;
    const std::string file = (serverData / "study.sqlite").string();
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* select = nullptr;
        sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM review_logs WHERE user_id = ?1", -1, &select, nullptr);
        sqlite3_bind_text(select, 1, email.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(select) == SQLITE_ROW) count = sqlite3_column_int64(select, 0);
        sqlite3_finalize(select);
    }
    sqlite3_close(db);
    return count;
}

// Blocks until the child ends and returns its raw wait status for the WIF macros.
int waitForChild(pid_t child) {
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}
}  // namespace

// The DISABLED_ prefix keeps it out of normal runs; spawnChildTest starts it by name, and
// VELMARIN_TEST_RATE=1 picks the rating life over the sending one.
TEST(RatingKillChild, DISABLED_OneLife) { live(env("VELMARIN_TEST_RATE") == "1"); }

TEST(RatingKill, KilledAroundRatingsTheServerGetsEveryReviewTheVaultHolds) {
    HomeOverride home;  // the lives inherit it
    TempFolder serverData;
    auto started = startStudyServer(serverData.path());
    ASSERT_TRUE(started) << started.error().message;
    auto server = std::move(*started);
    const std::string email = "kiet@example.vn";
    ASSERT_TRUE(VelmarinAPI(server->apiBase()).registerAccount(email, kKillPassword, "Kiệt", "N5"));
    const auto marker = home.path() / "rating.marker";
    const std::vector<std::string> base{"VELMARIN_TEST_API=" + server->apiBase(), "VELMARIN_TEST_EMAIL=" + email,
                                        "VELMARIN_TEST_MARKER=" + marker.string()};

    // A fixed seed, so the kill delays repeat from run to run.
    std::mt19937 random(20261213);
    int killedRating = 0;
    std::int64_t reviews = 0;
    for (int life = 0; life < kLives; ++life) {
        SCOPED_TRACE("life " + std::to_string(life));
        // Removed first, so the loop below waits for this life's marker and not for the last
        // one's.
        std::filesystem::remove(marker);
        std::vector<std::string> rating = base;
        rating.push_back("VELMARIN_TEST_RATE=1");
        const pid_t child = spawnChildTest("RatingKillChild.DISABLED_OneLife", rating);
        ASSERT_GT(child, 0);
        // Waiting on another process, not on a timer: its marker, with a deadline.
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        bool exited = false;
        int status = 0;
        // Polls every 200 µs for up to 60 s; noticing an exit here also reaps the child.
        while (!std::filesystem::exists(marker) && !exited) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the life never began rating";
            exited = ::waitpid(child, &status, WNOHANG) == child;
            std::this_thread::sleep_for(200us);
        }
        ASSERT_FALSE(exited) << "the life ended before rating";
        // Kills 0 to 150 ms after rating began, drawn uniformly.
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 150'000)(random)));
        ::kill(child, SIGKILL);
        status = waitForChild(child);
        // Counts only lives the signal ended, not lives that finished their ratings first.
        if (WIFSIGNALED(status)) ++killedRating;

        // Reviews the vault holds must never shrink across a kill.
        const std::int64_t held = vaultReviews(email);
        EXPECT_GE(held, reviews) << "the vault lost reviews";
        reviews = held;
        // Started without VELMARIN_TEST_RATE, so this life only signs in and sends what waits.
        const pid_t next = spawnChildTest("RatingKillChild.DISABLED_OneLife", base);
        ASSERT_GT(next, 0);
        status = waitForChild(next);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the next life failed";
        // Equal counts mean each held review reached the server once and nothing more did.
        ASSERT_EQ(serverLogs(serverData.path(), email), reviews) << "the vault's reviews and the server's logs differ";
    }
    EXPECT_GT(reviews, kLives) << "the lives must have rated";
    EXPECT_GT(killedRating, kLives * 3 / 4) << "the kills must land while the lives rate";
}
