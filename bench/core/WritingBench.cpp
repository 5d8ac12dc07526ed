// Handwriting: judging one drawn stroke when the learner lifts the finger (budget 0.1 ms), and
// parsing and scaling every outline of an 18-stroke kanji as each render of the canvas does
// (budget 1 ms).
#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "ui/PathTransform.h"
#include "writing/KanjiStrokeStore.h"
#include "writing/StrokeJudge.h"
#include "writing/SVGPath.h"

namespace {

using namespace velmarin;

// A 13-point centre line across the square and 300 drawn points, either along it (each centre-line
// point is found early) or 200 units away (every pair is measured: the worst case).
void judgeStroke(benchmark::State& state, double away) {
    StrokePolyline median, drawn;
    for (int i = 0; i < 13; ++i) median.push_back({100.0 + 60 * i, 500.0 + 10 * i});
    for (int i = 0; i < 300; ++i) drawn.push_back({100.0 + 2.4 * i, 500.0 + 0.4 * i + away});
    const StrokeJudge judge;
    for (auto _ : state) benchmark::DoNotOptimize(judge.judge(drawn, median));
}
void BM_JudgeStrokeAlong(benchmark::State& state) { judgeStroke(state, 0); }
void BM_JudgeStrokeFarAway(benchmark::State& state) { judgeStroke(state, 200); }
BENCHMARK(BM_JudgeStrokeAlong)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_JudgeStrokeFarAway)->Unit(benchmark::kMicrosecond);

void parseAndScale(benchmark::State& state, const char* package) {
    std::ifstream file(std::string(VELMARIN_NODE_MODULES) + "/" + package + "/曜.json");
    std::stringstream text;
    text << file.rdbuf();
    auto data = KanjiStrokeStore::parse(text.str());
    if (!data) {
        state.SkipWithError("曜.json is missing; run scripts/setup");
        return;
    }
    const double scale = 380.0 / 1024;
    for (auto _ : state) {
        for (const std::string& d : data->strokeDs())
            benchmark::DoNotOptimize(ui::scaled(SVGPath::path(d, KanjiStrokeData::kMirrorY), scale, scale));
    }
}
void BM_ParseAndScaleAllOutlinesJapanese(benchmark::State& state) { parseAndScale(state, "hanzi-writer-data-jp"); }
void BM_ParseAndScaleAllOutlinesChinese(benchmark::State& state) { parseAndScale(state, "hanzi-writer-data"); }
BENCHMARK(BM_ParseAndScaleAllOutlinesJapanese)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseAndScaleAllOutlinesChinese)->Unit(benchmark::kMicrosecond);

}  // namespace
