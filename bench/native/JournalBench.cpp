// Why the vault runs a write-ahead log with NORMAL sync: 200 separate one-row commits (the shape of
// a deck load through the C interface) under each journal mode, on a plain SQLite connection.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include <sqlite3.h>

#include "BenchVault.h"

namespace {

const char* const kModes[][2] = {
    {"DELETE", "FULL"},  // SQLite's default: a rollback journal, two syncs per commit
    {"WAL", "FULL"},     // one sync of the log per commit
    {"WAL", "NORMAL"},   // no sync per commit; syncs at checkpoints
};

void BM_Commits200(benchmark::State& state) {
    velmarin::bench::BenchFolder folder;
    const auto& mode = kModes[state.range(0)];
    char pragmas[96];
    std::snprintf(pragmas, sizeof pragmas, "PRAGMA journal_mode = %s; PRAGMA synchronous = %s;", mode[0], mode[1]);
    state.SetLabel(pragmas);
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        sqlite3* db = nullptr;
        sqlite3_open(folder.file("j" + std::to_string(run++) + ".sqlite").c_str(), &db);
        sqlite3_exec(db, pragmas, nullptr, nullptr, nullptr);
        sqlite3_exec(db, "CREATE TABLE t (k TEXT UNIQUE, v TEXT)", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT OR IGNORE INTO t VALUES (?1, 'value')", -1, &insert, nullptr);
        state.ResumeTiming();
        for (int i = 0; i < 200; ++i) {
            sqlite3_bind_int(insert, 1, i);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        state.PauseTiming();
        sqlite3_finalize(insert);
        sqlite3_close(db);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Commits200)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace
