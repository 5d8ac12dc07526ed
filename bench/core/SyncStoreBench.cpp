// Storing one rating in the pending-sync queue, with the queue already holding 0 to 20,000 logs (a
// learner offline for weeks): the cost must not grow with the queue.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "stores/SyncStore.h"
#include "system/DateCoding.h"

namespace {

void BM_EnqueueWithQueued(benchmark::State& state) {
    char pattern[] = "/tmp/velmarin-bench-XXXXXX";
    const std::filesystem::path folder = ::mkdtemp(pattern);
    velmarin::SyncStore store(folder / "pending_sync.json", velmarin::platform::DefaultsStore::inMemory());
    store.load();
    const auto at = velmarin::platform::fromSecondsSince1970(1765360800.5);
    for (std::int64_t i = 0; i < state.range(0); ++i) store.enqueue("vocab:" + std::to_string(i), velmarin::Rating::good, at);
    for (auto _ : state) store.enqueue("vocab:1", velmarin::Rating::good, at);
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_EnqueueWithQueued)->Arg(0)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
