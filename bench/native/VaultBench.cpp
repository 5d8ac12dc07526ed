// Vault timings through the C interface, on a real file: loading a deck, listing due items and
// reviewing in a large vault.

#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include <sqlite3.h>

#include "BenchVault.h"
#include "ffi/velmarin.h"

namespace {

using velmarin::bench::BenchFolder;
using velmarin::bench::expectSuccess;
using velmarin::bench::openVault;

constexpr double kNow = 1714557600.0;  // 2024-05-01 10:00:00 UTC

void upsertDeck(int first, int count) {
    for (int i = first; i < first + count; ++i) {
        const std::string key = std::to_string(i);
        expectSuccess(velmarin_vault_upsert("vocab", key.c_str(), "食べる", "たべる", "THỰC", "ăn", "N5"));
    }
}

// A deck of 200 new cards: 200 upserts, each its own commit, then one due listing.
void BM_LoadDeck200New(benchmark::State& state) {
    BenchFolder folder;
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        openVault(folder.file("deck" + std::to_string(run++) + ".sqlite"));
        state.ResumeTiming();
        upsertDeck(0, 200);
        expectSuccess(velmarin_vault_due("N5", nullptr, 0, kNow + 86400 * 365));
    }
}
BENCHMARK(BM_LoadDeck200New)->Unit(benchmark::kMillisecond);

// The same deck loaded again on a later launch: every upsert finds its row.
void BM_LoadDeck200Again(benchmark::State& state) {
    BenchFolder folder;
    openVault(folder.file("deck.sqlite"));
    upsertDeck(0, 200);
    for (auto _ : state) {
        upsertDeck(0, 200);
        expectSuccess(velmarin_vault_due("N5", nullptr, 0, kNow + 86400 * 365));
    }
}
BENCHMARK(BM_LoadDeck200Again)->Unit(benchmark::kMillisecond);

// A vault of `total` items written in one transaction. `dueCount` of them are due at kNow, the rest
// spread over the following year.
void fillLargeVault(const std::string& path, int dueCount, int total = 50000) {
    openVault(path);  // creates the schema
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO user_saved_items (item_type, item_key, term_display, reading, meaning_vi, level, "
                       "next_review, last_review, stability, difficulty, fsrs_state, repetition_count) VALUES "
                       "('vocab', ?1, '言葉', 'ことば', 'từ ngữ', ?2, ?3, '2024-04-01 00:00:00', 12.5, 5.0, 1, 3)",
                       -1, &insert, nullptr);
    std::mt19937 random{11};
    const char* levels[] = {"N5", "N4", "N3", "N2", "N1"};
    for (int i = 0; i < total; ++i) {
        const std::string key = std::to_string(i);
        // Due ones an hour to a month before now; the rest up to a year after.
        const long offset = i < dueCount ? -long(random() % (30 * 86400) + 3600) : long(random() % (365 * 86400) + 60);
        const time_t when = time_t(kNow) + offset;
        char text[32];
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", std::gmtime(&when));
        sqlite3_bind_text(insert, 1, key.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, levels[i % 5], -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 3, text, -1, SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// velmarin_vault_due over 50,000 items; argument 0: how many are due; argument 1: the limit.
void BM_Due50k(benchmark::State& state) {
    BenchFolder folder;
    fillLargeVault(folder.file("large.sqlite"), int(state.range(0)));
    for (auto _ : state) expectSuccess(velmarin_vault_due(nullptr, nullptr, uint32_t(state.range(1)), kNow));
    state.counters["due"] = double(state.range(0));
}
BENCHMARK(BM_Due50k)
    ->Args({500, 0})
    ->Args({2000, 0})
    ->Args({50000, 200})
    ->Args({50000, 0})
    ->Unit(benchmark::kMillisecond);

// The floor under BM_Due50k/50000/0 and BM_DueEveryRow: SQLite alone walking the listing's statement
// over the same vault (every row due, the vault's page cache) and handing out every column, with no
// row read into the core and no JSON written. Argument: the vault's rows (50,000 by default).
void BM_Due50kSqliteWalk(benchmark::State& state) {
    BenchFolder folder;
    const std::string path = folder.file("large.sqlite");
    const int rows = state.range(0) ? int(state.range(0)) : 50000;
    fillLargeVault(path, rows, rows);
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, "PRAGMA cache_size = -16384", nullptr, nullptr, nullptr);
    sqlite3_stmt* walk = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT id, item_type, item_key, term_display, reading, han_viet, meaning_vi, level, note, "
                       "source_sentence, stability, difficulty, fsrs_state, lapses, repetition_count, next_review, "
                       "last_review, origin_course_id, origin_lesson_no FROM user_saved_items WHERE user_id = "
                       "'default_user' AND next_review <= '2024-05-01 10:00:00' ORDER BY next_review ASC, id ASC",
                       -1, &walk, nullptr);
    for (auto _ : state) {
        int64_t sum = 0;
        while (sqlite3_step(walk) == SQLITE_ROW) {
            for (int column = 0; column < 19; ++column) {
                switch (sqlite3_column_type(walk, column)) {
                    case SQLITE_TEXT: sum += sqlite3_column_bytes(walk, column) + *sqlite3_column_text(walk, column); break;
                    case SQLITE_FLOAT: sum += int64_t(sqlite3_column_double(walk, column)); break;
                    case SQLITE_INTEGER: sum += sqlite3_column_int64(walk, column); break;
                    default: break;
                }
            }
        }
        sqlite3_reset(walk);
        benchmark::DoNotOptimize(sum);
    }
    sqlite3_finalize(walk);
    sqlite3_close(db);
}
BENCHMARK(BM_Due50kSqliteWalk)->Arg(0)->Arg(100000)->Unit(benchmark::kMillisecond);

// velmarin_vault_due with no limit over a vault whose every row is due: the largest answer the
// listing writes (about 27 MB at 100,000 rows). Compare with BM_Due50kSqliteWalk of the same rows.
void BM_DueEveryRow(benchmark::State& state) {
    BenchFolder folder;
    const int rows = int(state.range(0));
    fillLargeVault(folder.file("large.sqlite"), rows, rows);
    for (auto _ : state) expectSuccess(velmarin_vault_due(nullptr, nullptr, 0, kNow));
}
BENCHMARK(BM_DueEveryRow)->Arg(100000)->Unit(benchmark::kMillisecond);

// One review of an existing item in the 50,000-item vault, a commit included.
void BM_Review50k(benchmark::State& state) {
    BenchFolder folder;
    fillLargeVault(folder.file("large.sqlite"), 2000);
    std::mt19937 random{5};
    double now = kNow;
    for (auto _ : state) {
        const std::string key = std::to_string(random() % 50000);
        now += 60;
        expectSuccess(velmarin_vault_review("vocab", key.c_str(), nullptr, nullptr, uint8_t(random() % 4 + 1), now));
    }
}
BENCHMARK(BM_Review50k)->Unit(benchmark::kMicrosecond);

}  // namespace
