// The practice card recomputes the correction guide on every render (and it renders on every microphone
// level) and scores a take as it stops: the guide of the longest bank item must stay far under a frame
// (≤ 0.05 ms) and a take's evaluation under 1 ms.
#include <benchmark/benchmark.h>

#include "pronunciation/PracticeBank.h"
#include "pronunciation/SpeechScorer.h"

namespace {

using velmarin::PracticeBank;
using velmarin::SpeechScorer;

const velmarin::PracticeItem& longestItem() { return PracticeBank::items().back(); }  // ありがとうございます

// A take with a slip (が heard as か), a wrong mora (ざ as じゃ) and a swallowed one (す): every rule runs.
constexpr const char* kTake = "ありかとう ごじゃいま";

void BM_CorrectionGuideLongestItem(benchmark::State& state) {
    const auto& item = longestItem();
    const auto result = SpeechScorer::evaluate(item.kana, kTake, 0.2);
    for (auto _ : state) benchmark::DoNotOptimize(SpeechScorer::correctionGuide(item.kanji, item.kana, result));
}
BENCHMARK(BM_CorrectionGuideLongestItem)->Unit(benchmark::kMicrosecond);

void BM_EvaluateTake(benchmark::State& state) {
    const auto& item = longestItem();
    for (auto _ : state) benchmark::DoNotOptimize(SpeechScorer::evaluate(item.kana, kTake, 0.2));
}
BENCHMARK(BM_EvaluateTake)->Unit(benchmark::kMicrosecond);

}  // namespace
