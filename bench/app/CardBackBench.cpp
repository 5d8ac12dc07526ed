// Building the back of a revealed verb card: what the study screen does on the main thread every time
// it draws a turned card (nothing is cached between builds), so it must stay well within a frame.
#include <benchmark/benchmark.h>

#include "shell/components/CardBack.h"
#include "shell/components/PitchGraphView.h"
#include "shell/components/VLMarkdown.h"

namespace {

velmarin::Card verb() {
    velmarin::Card card;
    card.itemKey = "vocab:13";
    card.expression = "食べる";
    card.reading = "たべる";
    card.hanViet = "THỰC";
    card.meaning = "ăn";
    card.level = "N5";
    card.pos = std::vector<std::string>{"v1", "vt"};
    card.exampleJa = "朝ごはんにパンを食べます。";
    card.exampleVi = "Tôi ăn bánh mì vào bữa sáng.";
    card.mnemonic = "**食** là *ăn*: người (人) ngồi trước mâm cơm ngon (良). Động từ nhóm 2: bỏ ~~る~~ rồi thêm "
                    "đuôi, như `食べます`.";
    return card;
}

// The back's own body and the pitch graph's: conjugation, pitch analysis, markdown and the views.
void BM_CardBackOfAVerb(benchmark::State& state) {
    const velmarin::Card card = verb();
    velmarin::CardBack::State view;
    for (auto _ : state) {
        velmarin::ui::View back = velmarin::CardBack{.card = card}.body(view);
        auto pitch = velmarin::CardBack::pitchAnalysis(card);
        velmarin::ui::View graph = velmarin::PitchGraphView{.info = *pitch, .height = 72}.body();
        benchmark::DoNotOptimize(back);
        benchmark::DoNotOptimize(graph);
    }
}
BENCHMARK(BM_CardBackOfAVerb)->Unit(benchmark::kMicrosecond);

void BM_CardBackParts(benchmark::State& state) {
    const velmarin::Card card = verb();
    const int part = int(state.range(0));
    for (auto _ : state) {
        switch (part) {
            case 0: benchmark::DoNotOptimize(velmarin::CardBack::conjugation(card)); break;
            case 1: benchmark::DoNotOptimize(velmarin::CardBack::pitchAnalysis(card)); break;
            default: benchmark::DoNotOptimize(velmarin::vlMarkdown(*card.mnemonic)); break;
        }
    }
}
BENCHMARK(BM_CardBackParts)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
