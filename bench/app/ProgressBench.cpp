// The saved list and the progress screen at scale: the saved list of 1,000 items rendered to the page,
// a chip tap on it answered with the page, and the progress screen opened over a 10,000-item vault
// (its refresh, the review cache and exam history awaited off the main actor, and its page); its figures
// alone, beside every row listed as they were counted before.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>

#include "appmodel/AppModel.h"
#include "native/NativeCore.h"
#include "runtime/Clock.h"
#include "runtime/MainActor.h"
#include "system/Calendar.h"
#include "screens/progress/SavedItemsView.h"
#include "screens/progress/StatsView.h"
#include "system/DefaultsStore.h"
#include "ui/HtmlRenderer.h"
#include "ui/PageDiff.h"
#include "ui/Symbols.h"
#include "ui/Views.h"

namespace {

using namespace velmarin;

struct SavedPage {
    ui::View body() const { return ui::NavigationStack(ui::View(SavedItemsView{})); }
};
struct ProgressPage {
    ui::View body() const { return ui::NavigationStack(ui::View(StatsView{})); }
};

// The main actor, the model, its home and its vault live for the whole process (pool jobs may hop back
// after a run has ended); each benchmark installs this main actor again, as another file may have its own.
struct Scale {
    runtime::ManualClock clock{std::chrono::system_clock::now()};
    runtime::RunLoop loop{clock};
    std::shared_ptr<AppModel> model;

    static Scale& shared() {
        static Scale* scale = [] {
            const auto home = std::filesystem::temp_directory_path() / "velmarin-bench-progress";
            std::filesystem::remove_all(home);
            std::filesystem::create_directories(home);
            ::setenv("VELMARIN_HOME", home.c_str(), 1);
            auto* made = new Scale;
            runtime::MainActor::install(&made->loop);
            made->model = AppModel::create(std::make_shared<VelmarinAPI>("http://127.0.0.1:9/api/v1"),
                                           platform::DefaultsStore::inMemory(), platform::DefaultsStore::inMemory());
            std::vector<SavedItemDTO> saved;
            for (int i = 0; i < 1000; ++i) {
                SavedItemDTO item;
                item.kind = i % 3 == 0 ? "kanji" : "vocab";
                item.key = std::to_string(i);
                item.id = item.kind + ":" + item.key;
                item.title = "学校" + std::to_string(i);
                item.subtitle = "がっこう";
                item.meaning = "trường học";
                item.level = "N5";
                item.addedAt = made->clock.wallNow() - std::chrono::seconds(i);
                saved.push_back(item);
            }
            made->model->savedItems().merge(saved);
            return made;
        }();
        runtime::MainActor::install(&scale->loop);
        return *scale;
    }

    // 10,000 vault rows, every twentieth forgotten twice (a lapse), on first use.
    void fillVault() {
        static bool filled = false;
        if (filled) return;
        filled = true;
        const auto file = std::filesystem::temp_directory_path() / "velmarin-bench-progress" / "vault.sqlite";
        (void)NativeCore::initializeVault(file);
        const auto now = clock.wallNow();
        for (int i = 0; i < 10000; ++i) {
            Card card;
            card.itemKey = "vocab:" + std::to_string(i);
            card.expression = "語" + std::to_string(i);
            card.reading = "ご";
            card.meaning = "từ " + std::to_string(i);
            card.level = i % 2 ? "N5" : "N4";
            card.memory = MemoryState::newState(now);
            (void)NativeCore::vaultUpsert(card);
            if (i % 20 == 0) {
                (void)NativeCore::vaultReview(card, Rating::good, now - std::chrono::hours(48));
                (void)NativeCore::vaultReview(card, Rating::again, now - std::chrono::hours(24));
            }
        }
    }
};

ui::HtmlRenderer pageRenderer(ui::Symbols& symbols) {
    return ui::HtmlRenderer([&symbols](const std::string& name) { return symbols.svg(name); });
}

void BM_SavedList1000Page(benchmark::State& state) {
    Scale& scale = Scale::shared();
    ui::Host host{SavedPage{}};
    host.put(scale.model);
    ui::Symbols symbols(ui::nodeModulesFolder() / "lucide-static/icons");
    const auto renderer = pageRenderer(symbols);
    std::size_t bytes = 0;
    for (auto _ : state) {
        host.render();
        std::string html = renderer.render(host);
        bytes = html.size();
        benchmark::DoNotOptimize(html);
    }
    state.counters["html_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SavedList1000Page)->Unit(benchmark::kMillisecond);

// The host's share alone: the screen's body and the resolve pass, without the page.
void BM_SavedList1000Render(benchmark::State& state) {
    Scale& scale = Scale::shared();
    ui::Host host{SavedPage{}};
    host.put(scale.model);
    for (auto _ : state) host.render();
}
BENCHMARK(BM_SavedList1000Render)->Unit(benchmark::kMillisecond);

const ui::Node* withIdentifier(const ui::Node& node, const std::string& identifier) {
    if (const auto* id = node.modifier<ui::mod::AccessibilityIdentifier>(); id && id->text == identifier) return &node;
    for (const auto& child : node.children)
        if (const ui::Node* found = withIdentifier(child.node(), identifier)) return found;
    for (const auto& m : node.modifiers)
        if (const auto* background = std::get_if<ui::mod::Background>(&m))
            if (const ui::Node* found = withIdentifier(background->content->node(), identifier)) return found;
    return nullptr;
}

void BM_SavedList1000ChipTap(benchmark::State& state) {
    Scale& scale = Scale::shared();
    ui::Host host{SavedPage{}};
    host.put(scale.model);
    host.render();
    ui::Symbols symbols(ui::nodeModulesFolder() / "lucide-static/icons");
    const auto renderer = pageRenderer(symbols);
    int chip = 0;
    for (auto _ : state) {
        chip = chip == 0 ? 1 : 0;
        const ui::Node* target = withIdentifier(host.root(), "saved-filter-" + std::to_string(chip));
        host.tap(target->key);
        std::string html = renderer.render(host);
        benchmark::DoNotOptimize(html);
    }
}
BENCHMARK(BM_SavedList1000ChipTap)->Unit(benchmark::kMillisecond);

const ui::Node* lazyList(const ui::Node& node) {
    if (const auto* list = node.dataIf<ui::ListData>(); list && list->lazyRows) return &node;
    for (const auto& child : node.children)
        if (const ui::Node* found = lazyList(child.node())) return found;
    return nullptr;
}

// The page server's own share of answering a step on the saved list of 1,000, as a page that holds the
// page before it asks: the new page read into a tree and the changes from the one before. Arg 0: a
// chip tap (every row position shows another item); arg 1: the list scrolled by twelve rows (the page
// has measured 16 rows in view).
void BM_SavedList1000Answer(benchmark::State& state) {
    Scale& scale = Scale::shared();
    ui::Host host{SavedPage{}};
    host.put(scale.model);
    host.render();
    ui::Symbols symbols(ui::nodeModulesFolder() / "lucide-static/icons");
    const auto renderer = pageRenderer(symbols);
    const bool scrolling = state.range(0) == 1;
    int chip = 0;
    std::size_t top = 0;
    std::size_t answer = 0;
    std::size_t page = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const auto before = ui::PageTree::parse(renderer.render(host));
        if (scrolling) {
            top = top > 900 ? 0 : top + 12;
            host.scrollList(lazyList(host.root())->key, top, 16);
        } else {
            chip = chip == 0 ? 1 : 0;
            host.tap(withIdentifier(host.root(), "saved-filter-" + std::to_string(chip))->key);
        }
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
}
BENCHMARK(BM_SavedList1000Answer)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

const ui::Node* statsComponent(const ui::Node& node) {
    if (node.kind == ui::Kind::component && node.as<ui::ComponentData>().model->type() == typeid(StatsView)) return &node;
    for (const auto& child : node.children)
        if (const ui::Node* found = statsComponent(child.node())) return found;
    return nullptr;
}

// CPU time spent by the calling thread so far.
double threadCpuMilliseconds() {
    timespec spent{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &spent);
    return static_cast<double>(spent.tv_sec) * 1e3 + static_cast<double>(spent.tv_nsec) / 1e6;
}

// CPU time is the whole process's (the refresh reads on the pool); main_actor_ms is the main actor's
// share of it per opening; first_open_ms the wall time of the process's first opening (its statements
// prepared, its heap grown, the vault file just written).
void BM_ProgressOpen10kVault(benchmark::State& state) {
    Scale& scale = Scale::shared();
    scale.fillVault();
    ui::Symbols symbols(ui::nodeModulesFolder() / "lucide-static/icons");
    const auto renderer = pageRenderer(symbols);
    std::size_t weak = 0;
    static std::optional<double> firstOpen;
    const double mainActorStart = threadCpuMilliseconds();
    for (auto _ : state) {
        const auto opening = std::chrono::steady_clock::now();
        ui::Host host{ProgressPage{}};
        host.put(scale.model);
        host.render();
        auto refreshed = [&] {
            const ui::Node* screen = statsComponent(host.root());
            return screen && static_cast<ui::StateBoxOf<StatsView::State>*>(screen->as<ui::ComponentData>().state)->value.refreshes >= 1;
        };
        scale.loop.runUntil(refreshed, std::chrono::seconds(10));
        host.render();
        std::string html = renderer.render(host);
        weak = static_cast<ui::StateBoxOf<StatsView::State>*>(statsComponent(host.root())->as<ui::ComponentData>().state)->value.stats.weakItems.size();
        benchmark::DoNotOptimize(html);
        if (!firstOpen)
            firstOpen = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - opening).count();
    }
    state.counters["weak_items"] = static_cast<double>(weak);
    state.counters["first_open_ms"] = *firstOpen;
    state.counters["main_actor_ms"] =
        benchmark::Counter(threadCpuMilliseconds() - mainActorStart, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ProgressOpen10kVault)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// The figures alone, as the refresh asks for them: counted in the core, the answer a few hundred bytes.
void BM_ProgressFigures10kVault(benchmark::State& state) {
    Scale::shared().fillVault();
    const auto calendar = platform::Calendar::current();
    for (auto _ : state) {
        auto stats = AppModel::progressStats(std::nullopt, "vi", std::chrono::system_clock::now(), calendar);
        benchmark::DoNotOptimize(stats);
    }
}
BENCHMARK(BM_ProgressFigures10kVault)->Unit(benchmark::kMillisecond);

// What the figures cost before the core counted them, for comparison in the same run: every row listed
// through the due listing and decoded.
void BM_EveryRowListed10kVault(benchmark::State& state) {
    Scale::shared().fillVault();
    for (auto _ : state) {
        auto rows = NativeCore::vaultDue(std::nullopt, std::nullopt, 0, NativeCore::kDistantFuture);
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_EveryRowListed10kVault)->Unit(benchmark::kMillisecond);

}  // namespace
