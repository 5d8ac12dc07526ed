// The study screen's cost of one rating: a rating key press dispatched by the host (the rating bar's
// button, the store's grade through the vault, the model's review recording), the re-render it causes
// and the HTML of the next card's page, as the page server answers an event. The model's tasks that the
// rating starts (cache and sync queue on the pool) and the reveal of the next card are left out.
#include <benchmark/benchmark.h>

#include "BenchModel.h"
#include "screens/study/StudyView.h"
#include "ui/HtmlRenderer.h"
#include "ui/PageDiff.h"
#include "ui/Symbols.h"
#include "ui/Views.h"

namespace {

using namespace velmarin;

struct Page {
    StudyStore* store = nullptr;
    ui::View body() const { return ui::NavigationStack(ui::View(StudyView{.store = store, .title = "Ôn tập"})); }
};

std::vector<Card> deck(runtime::WallTime now) {
    std::vector<Card> cards;
    for (int i = 1; i <= 200; ++i) {
        Card card;
        card.itemKey = "vocab:" + std::to_string(i);
        card.expression = "学校" + std::to_string(i);
        card.reading = "がっこう";
        card.meaning = "trường học " + std::to_string(i);
        card.level = "N5";
        card.memory = MemoryState::newState(now);
        cards.push_back(card);
    }
    return cards;
}

void BM_RatingKeyToNextCardHtml(benchmark::State& state) {
    BenchModel& study = BenchModel::shared();
    StudyStore store;
    ui::Host host{Page{.store = &store}};
    host.put(study.model);
    ui::Symbols symbols(ui::nodeModulesFolder() / "lucide-static/icons");
    ui::HtmlRenderer renderer([&symbols](const std::string& name) { return symbols.svg(name); });
    std::size_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (store.remaining() == 0 || !store.phase().isReviewing()) store.start(deck(study.clock.wallNow()), StudyStore::Mode::flashcard);
        host.key("space");
        study.loop.runUntilIdle();
        state.ResumeTiming();

        host.key("3");
        std::string html = renderer.render(host);
        bytes = html.size();
        benchmark::DoNotOptimize(html);
    }
    state.counters["html_bytes"] = static_cast<double>(bytes);
    study.loop.runUntil([&] { return study.model->activeTasks() == 0; }, std::chrono::seconds(10));
}
BENCHMARK(BM_RatingKeyToNextCardHtml)->Unit(benchmark::kMicrosecond);

// What the page server adds on its own thread to answer that rating: the new page read into a tree
// (the one before was read for the answer before it) and the changes from the page the browser holds.
void BM_RatingAnswerAsChanges(benchmark::State& state) {
    BenchModel& study = BenchModel::shared();
    StudyStore store;
    ui::Host host{Page{.store = &store}};
    host.put(study.model);
    ui::Symbols symbols(ui::nodeModulesFolder() / "lucide-static/icons");
    ui::HtmlRenderer renderer([&symbols](const std::string& name) { return symbols.svg(name); });
    std::size_t answer = 0;
    std::size_t page = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (store.remaining() == 0 || !store.phase().isReviewing()) store.start(deck(study.clock.wallNow()), StudyStore::Mode::flashcard);
        host.key("space");
        study.loop.runUntilIdle();
        const auto before = ui::PageTree::parse(renderer.render(host));
        host.key("3");
        std::string after = renderer.render(host);
        page = after.size();
        state.ResumeTiming();

        const auto next = ui::PageTree::parse(std::move(after));
        const auto ops = ui::pageDiff(*before, *next, page);
        answer = ops ? ops->size() : page;
        benchmark::DoNotOptimize(ops);
    }
    state.counters["answer_bytes"] = static_cast<double>(answer);
    state.counters["page_bytes"] = static_cast<double>(page);
    study.loop.runUntil([&] { return study.model->activeTasks() == 0; }, std::chrono::seconds(10));
}
BENCHMARK(BM_RatingAnswerAsChanges)->Unit(benchmark::kMicrosecond);

}  // namespace
