// The rapid review's cost of one tick of its 20-per-second ticker: the timer's firing on the main
// actor (the slideshow's tick, which moves the bar and now and then reveals or advances the card), the
// re-render it causes and the HTML the page server pushes for it. It runs 20 times a second for as long
// as the screen shows, so it must stay far below the 50 ms between ticks.
#include <benchmark/benchmark.h>

#include "BenchModel.h"
#include "screens/study/RapidReviewView.h"
#include "ui/HtmlRenderer.h"
#include "ui/Symbols.h"
#include "ui/Views.h"

namespace {

using namespace velmarin;
using namespace std::chrono_literals;

std::vector<Card> deck() {
    std::vector<Card> cards;
    for (int i = 1; i <= 200; ++i) {
        Card card;
        card.itemKey = "vocab:" + std::to_string(i);
        card.expression = "学校" + std::to_string(i);
        card.reading = "がっこう";
        card.meaning = "trường học " + std::to_string(i);
        card.level = "N5";
        cards.push_back(card);
    }
    return cards;
}

// The deck is built once, as the saved list hands its cards over: building 200 cards in every render
// would measure the harness, not the tick.
struct Page {
    std::shared_ptr<const std::vector<Card>> cards = std::make_shared<const std::vector<Card>>(deck());
    ui::View body() const { return ui::NavigationStack(ui::View(RapidReviewView{.cards = [held = cards] { return held; }, .title = "Đã lưu"})); }
};

void BM_RapidReviewTickToHtml(benchmark::State& state) {
    BenchModel& bench = BenchModel::shared();
    ui::Host host{Page{}};
    host.put(bench.model);
    host.put(platform::DefaultsStore::inMemory());
    ui::Symbols symbols(ui::nodeModulesFolder() / "lucide-static/icons");
    ui::HtmlRenderer renderer([&symbols](const std::string& name) { return symbols.svg(name); });
    host.render();
    bench.loop.advance(2s);  // the load's short wait; the ticker runs from here
    host.render();
    const std::string first = renderer.render(host);
    std::string html;
    for (auto _ : state) {
        bench.loop.advance(RapidReviewView::kTickInterval);
        host.render();
        html = renderer.render(host);
        benchmark::DoNotOptimize(html);
    }
    // A page that never changed would mean the ticker was not running and nothing was measured.
    if (html == first) state.SkipWithError("the ticker did not move the screen");
    const std::size_t bytes = html.size();
    state.counters["html_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_RapidReviewTickToHtml)->Unit(benchmark::kMicrosecond);

}  // namespace
