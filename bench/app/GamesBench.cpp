// The conjugation battle's two costs on the main actor: building a level's verbs through the conjugator
// (80 words, every one a verb: the worst a search can bring) before the first round, and one tick of
// the 0.1 s time bar: the tick, the re-render it causes and the HTML the page server pushes for it.
#include <benchmark/benchmark.h>

#include "BenchModel.h"
#include "games/ConjugationBattle.h"
#include "screens/games/ConjugationBattleView.h"
#include "ui/HtmlRenderer.h"
#include "ui/Inspector.h"
#include "ui/Symbols.h"
#include "ui/Views.h"

namespace {

using namespace velmarin;
using namespace std::chrono_literals;
using Word = ConjugationBattle::Word;

std::vector<Word> eightyVerbs() {
    const Word kinds[] = {
        {"食べる", "たべる", "ăn", std::vector<std::string>{"v1", "vt"}},    {"飲む", "のむ", "uống", std::vector<std::string>{"v5m", "vt"}},
        {"行く", "いく", "đi", std::vector<std::string>{"v5k-s", "vi"}},     {"来る", "くる", "đến", std::vector<std::string>{"vk", "vi"}},
        {"勉強", "べんきょう", "học", std::vector<std::string>{"n", "vs"}},   {"書く", "かく", "viết", std::vector<std::string>{"v5k", "vt"}},
        {"急ぐ", "いそぐ", "vội", std::vector<std::string>{"v5g", "vi"}},     {"集める", "あつめる", "gom", std::vector<std::string>{"v1", "vt"}},
    };
    std::vector<Word> words;
    for (int i = 0; i < 80; ++i) words.push_back(kinds[i % 8]);
    return words;
}

void BM_BattleBuildVerbs80(benchmark::State& state) {
    const auto words = eightyVerbs();
    std::size_t built = 0;
    for (auto _ : state) {
        auto verbs = ConjugationBattle::buildVerbs(words);
        built = verbs.size();
        benchmark::DoNotOptimize(verbs);
    }
    if (built != 80) state.SkipWithError("not every word became a verb");
}
BENCHMARK(BM_BattleBuildVerbs80)->Unit(benchmark::kMillisecond);

// The battle once the model is in the environment (the inspector renders before anything is put there).
struct Page {
    ui::View body() const {
        if (!ui::environmentIf<AppModel>()) return ui::EmptyView();
        return ui::NavigationStack(ConjugationBattleView{});
    }
};

void BM_BattleTickToHtml(benchmark::State& state) {
    BenchModel& bench = BenchModel::shared();
    ui::Inspector page{Page{}};
    page.host().put(platform::DefaultsStore::inMemory());
    page.put(bench.model);
    // The bench's server is not there: the load ends the battle, and a battle over real verbs starts.
    bench.loop.runUntil([&] {
        page.render();
        return page.hasId("battle-replay");
    });
    auto screens = page.findAll([](const ui::Node& n) { return n.kind == ui::Kind::component && n.as<ui::ComponentData>().model->type() == typeid(ConjugationBattleView); });
    auto battle = page.state<ConjugationBattleView::State>(*screens.at(0)).battle;
    battle->start(ConjugationBattle::buildVerbs(eightyVerbs()));
    page.render();
    ui::Symbols symbols(ui::nodeModulesFolder() / "lucide-static/icons");
    ui::HtmlRenderer renderer([&symbols](const std::string& name) { return symbols.svg(name); });
    const std::string first = renderer.render(page.host());
    std::string html;
    for (auto _ : state) {
        if (battle->picked()) battle->start(ConjugationBattle::buildVerbs(eightyVerbs()));  // a round left to time out
        bench.loop.advance(100ms);
        page.render();
        html = renderer.render(page.host());
        benchmark::DoNotOptimize(html);
    }
    if (html == first) state.SkipWithError("the ticker did not move the bar");
    state.counters["html_bytes"] = static_cast<double>(html.size());
}
BENCHMARK(BM_BattleTickToHtml)->Unit(benchmark::kMicrosecond);

}  // namespace
