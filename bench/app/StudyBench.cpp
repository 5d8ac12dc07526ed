// The study screen's cost of one rating: a rating key press dispatched by the host (the rating bar's
// button, the store's grade through the vault, the model's review recording), the re-render it causes
// and the HTML of the next card's page, as the page server answers an event. The model's tasks that the
// rating starts (cache and sync queue on the pool) and the reveal of the next card are left out.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "app/AppModel.h"
#include "runtime/Clock.h"
#include "runtime/MainActor.h"
#include "screens/StudyView.h"
#include "system/DefaultsStore.h"
#include "ui/HtmlRenderer.h"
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

// The main actor, the model and its home live for the whole process: the model's pool jobs may hop
// back to the main actor after a run of the benchmark has ended.
struct Study {
    runtime::ManualClock clock{std::chrono::system_clock::now()};
    runtime::RunLoop loop{clock};
    std::shared_ptr<AppModel> model;

    static Study& shared() {
        static Study* study = [] {
            const auto home = std::filesystem::temp_directory_path() / "velmarin-bench-study";
            std::filesystem::remove_all(home);
            std::filesystem::create_directories(home);
            ::setenv("VELMARIN_HOME", home.c_str(), 1);
            auto* made = new Study;
            runtime::MainActor::install(&made->loop);
            // A server that is not there: nothing here waits for it.
            made->model = AppModel::create(std::make_shared<VelmarinAPI>("http://127.0.0.1:9/api/v1"),
                                           platform::DefaultsStore::inMemory(), platform::DefaultsStore::inMemory());
            return made;
        }();
        return *study;
    }
};

void BM_RatingKeyToNextCardHtml(benchmark::State& state) {
    Study& study = Study::shared();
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

}  // namespace
