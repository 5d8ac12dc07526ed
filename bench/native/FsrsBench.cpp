/*
 * Times one memory step of the scheduler called directly, the same step through the C interface's
 * entry point that answers in JSON, and one conjugation through the C interface. Each run walks
 * 1,024 fixed pseudo-random cases in turn, so every run sees the same sequence.
 */
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "ffi/velmarin.h"
#include "scheduler/Fsrs.h"

namespace {

using velmarin::native::FsrsStep;
using velmarin::native::MemoryPair;

struct Input {
    float stability, difficulty, elapsed;
    uint8_t rating;
};

// Seed 7 makes the cases identical from run to run; ratings fall in 1 to 4 through random() % 4 +
// 1.
std::vector<Input> inputs() {
    std::mt19937 random{7};
    std::uniform_real_distribution<float> stability{0.2f, 400.0f}, difficulty{1.0f, 10.0f}, elapsed{0.0f, 60.0f};
    std::vector<Input> all(1024);
    for (auto& in : all) in = {stability(random), difficulty(random), elapsed(random), uint8_t(random() % 4 + 1)};
    return all;
}

// The step as the C interface runs it: the default parameters' constants worked out once.
void BM_FsrsSchedule(benchmark::State& state) {
    const auto all = inputs();
    const FsrsStep& fsrs = FsrsStep::defaults();
    size_t i = 0;
    for (auto _ : state) {
        // `i++ & 1023` wraps the index over the 1,024 cases without a division, which holds only
        // while the vector's size stays a power of two.
        const Input& in = all[i++ & 1023];
        benchmark::DoNotOptimize(fsrs.schedule(MemoryPair{in.stability, in.difficulty}, in.rating, in.elapsed));
    }
}
BENCHMARK(BM_FsrsSchedule);

// The stateless entry point: the step plus writing and releasing the JSON envelope.
void BM_CalculateFsrsEntryPoint(benchmark::State& state) {
    const auto all = inputs();
    size_t i = 0;
    for (auto _ : state) {
        const Input& in = all[i++ & 1023];
        // The answer is released inside the loop, so its allocation and release are part of every
        // timing.
        char* answer = velmarin_calculate_fsrs(in.rating, 3, in.stability, in.difficulty, in.elapsed);
        benchmark::DoNotOptimize(answer);
        velmarin_free_string(answer);
    }
}
BENCHMARK(BM_CalculateFsrsEntryPoint);

void BM_ConjugateEntryPoint(benchmark::State& state) {
    for (auto _ : state) {
        char* answer = velmarin_conjugate("勉強する", "べんきょうする", R"(["n","vs-s"])");
        benchmark::DoNotOptimize(answer);
        velmarin_free_string(answer);
    }
}
BENCHMARK(BM_ConjugateEntryPoint);

}  // namespace
