/*
 * Drives the FFI entry points from several threads at once against the FfiVaultTest database, then
 * checks through SqlProbe that every write landed. One test counts reviews on a key all threads
 * share and on keys of their own, with stateless calls in between; the other swaps the database
 * with velmarin_init_db while a thread keeps reviewing. Failures are counted in atomics and
 * checked after the threads join.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "FfiSupport.h"
#include "SqlProbe.h"

using velmarin::testing::FfiVaultTest;
using velmarin::testing::SqlProbe;
using velmarin::testing::take;

// Vault calls from many threads at once are serialised on the one lock: every review lands, none
// is lost to a race on the connection, and the stateless calls run alongside.
TEST_F(FfiVaultTest, CallsFromManyThreadsStaySerialisedAndCorrect) {
    constexpr int kThreads = 8;
    constexpr int kRounds = 40;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &failures] {
            const std::string own = "own" + std::to_string(t);
            for (int round = 0; round < kRounds; ++round) {
                const double now = 1714557600.0 + round * 86400.0;
                auto ok = [&](const std::string& answer) {
                    // An answer counts as a success only if it starts with the success envelope's
                    // opening bytes.
                    if (answer.rfind(R"({"success":true,)", 0) != 0) ++failures;
                };
                // All threads review "shared", so its repetition_count reaches 8 × 40 = 320 only
                // if no review is lost.
                ok(take(velmarin_vault_review("vocab", "shared", nullptr, nullptr, 3, now)));
                ok(take(velmarin_vault_review("vocab", own.c_str(), nullptr, nullptr, 3, now)));
                ok(take(velmarin_vault_upsert("kanji", own.c_str(), nullptr, nullptr, nullptr, nullptr, "N5")));
                ok(take(velmarin_vault_due(nullptr, nullptr, 5, now)));
                ok(take(velmarin_calculate_fsrs(3, 1, 2.0f, 5.0f, 3.0f)));
                ok(take(velmarin_conjugate("書く", "かく", R"(["v5k"])")));
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0);

    SqlProbe probe(path());
    EXPECT_EQ(probe.value("SELECT repetition_count FROM user_saved_items WHERE item_key = 'shared'"),
              std::to_string(kThreads * kRounds));
    EXPECT_EQ(probe.column("SELECT DISTINCT repetition_count FROM user_saved_items WHERE item_key LIKE 'own%' "
                           "AND item_type = 'vocab'"),
              std::vector<std::string>{std::to_string(kRounds)});
    // One shared row plus a vocab row and a kanji row for each thread's own key: 1 + 2 × 8 = 17
    // rows.
    EXPECT_EQ(probe.value("SELECT count(*) FROM user_saved_items"), std::to_string(1 + 2 * kThreads));
}

// A vault swapped in by velmarin_init_db while other threads use the old one: no call fails.
TEST_F(FfiVaultTest, InitWhileOtherThreadsReview) {
    std::atomic<bool> done{false};
    std::atomic<int> failures{0};
    std::thread reviewer([&] {
        // The reviewer runs at least 50 times and keeps going until the swaps finish, so its
        // reviews overlap the init calls.
        for (int i = 0; !done || i < 50; ++i) {
            const std::string answer = take(velmarin_vault_review("vocab", "k", nullptr, nullptr, 3, 1714557600.0 + i));
            if (answer.rfind(R"({"success":true,)", 0) != 0) ++failures;
        }
    });
    for (int i = 0; i < 10; ++i) {
        // Alternates between two paths, so later swaps reopen a database used before.
        const std::string other = (folder / ("swap" + std::to_string(i % 2) + ".sqlite")).string();
        EXPECT_EQ(take(velmarin_init_db(other.c_str())).substr(0, 16), R"({"success":true,)");
    }
    done = true;
    reviewer.join();
    EXPECT_EQ(failures.load(), 0);
}
