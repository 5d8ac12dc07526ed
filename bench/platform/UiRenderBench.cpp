// The UI layer's cost per frame: building a 500-node tree (body() of 60 rows), resolving it in the
// host (state by identity, lifecycle) and rendering it to HTML; and an event dispatched to a handler
// with the re-render it causes.
#include <benchmark/benchmark.h>

#include "runtime/Clock.h"
#include "runtime/MainActor.h"
#include "ui/HtmlRenderer.h"
#include "ui/Views.h"

namespace ui = velmarin::ui;

namespace {

// One list row: a numbered badge, two lines of text, a spacer and a star button whose handler
// increments the row's State, the state the host keeps for the row's identity.
struct Row {
    int index = 0;
    struct State { int taps = 0; };
    ui::View body(State& s) const {
        using namespace ui;
        return HStack({.spacing = 12}, {
                   Text(std::to_string(index + 1)).font(Font::system(13, Weight::semibold)).frame(28, 28)
                       .background(Fill(Circle(), Color::rgb(0.9, 0.9, 0.9))),
                   VStack({.alignment = HAlign::leading, .spacing = 2}, {
                       Text("食べる").font(Font::system(18, std::nullopt, FontDesign::serif)),
                       Text("ăn — taberu").font(Font::system(13)).foregroundStyle(Color::rgb(0.4, 0.4, 0.4)),
                   }),
                   Spacer(),
                   Button(Image("star"), [&s] { ++s.taps; }).accessibilityIdentifier("row-" + std::to_string(index)),
               })
            .padding(12);
    }
};

// The screen: a title, then a ForEach over `rows` indices whose keys are the indices as text, each
// making a Row.
struct Screen {
    int rows = 60;
    ui::View body() const {
        using namespace ui;
        std::vector<int> indices;
        for (int i = 0; i < rows; ++i) indices.push_back(i);
        return ScrollView({VStack({.spacing = 8}, {
            Text("Từ vựng N5").font(Font::system(22, Weight::semibold)),
            ForEach(indices, [](int i) { return std::to_string(i); }, [](int i) { return View(Row{.index = i}); }),
        })});
    }
};

// Counts a node with all its children and, of the modifiers, only a Background's content,
// recursively; the badge's circle is counted this way.
std::size_t countNodes(const ui::Node& node) {
    std::size_t count = 1;
    for (const auto& child : node.children) count += countNodes(child.node());
    for (const auto& m : node.modifiers)
        if (const auto* background = std::get_if<ui::mod::Background>(&m)) count += countNodes(background->content->node());
    return count;
}

// Installs a run loop on a manual clock as the main actor for the benchmark's lifetime and removes
// it on destruction; clock_ is declared before loop_ so it is built before the loop is given it.
class Runtime {
public:
    Runtime() : loop_(clock_) { velmarin::runtime::MainActor::install(&loop_); }
    ~Runtime() { velmarin::runtime::MainActor::install(nullptr); }

private:
    velmarin::runtime::ManualClock clock_;
    velmarin::runtime::RunLoop loop_;
};

void BM_BuildResolveAndRenderHtml(benchmark::State& state) {
    Runtime runtime;
    ui::Host host{Screen{}};
    ui::HtmlRenderer renderer([](const std::string&) { return std::string("<svg></svg>"); });
    // One render before timing, so the node count is taken from a built tree and the timed loop
    // starts after the first build.
    host.render();
    state.counters["nodes"] = static_cast<double>(countNodes(host.root()));
    std::size_t bytes = 0;
    for (auto _ : state) {
        host.render();
        // The timed cost is the host's render plus the HTML written from it; html_bytes keeps the
        // size of the last page.
        std::string html = renderer.render(host);
        bytes = html.size();
        benchmark::DoNotOptimize(html);
    }
    state.counters["html_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_BuildResolveAndRenderHtml)->Unit(benchmark::kMicrosecond);

void BM_RenderHtmlOnly(benchmark::State& state) {
    Runtime runtime;
    ui::Host host{Screen{}};
    ui::HtmlRenderer renderer([](const std::string&) { return std::string("<svg></svg>"); });
    host.render();
    // Only the HTML writing is timed; the tree stays as the one render before the loop left it.
    for (auto _ : state) benchmark::DoNotOptimize(renderer.render(host));
}
BENCHMARK(BM_RenderHtmlOnly)->Unit(benchmark::kMicrosecond);

void BM_TapDispatchAndRerender(benchmark::State& state) {
    Runtime runtime;
    ui::Host host{Screen{}};
    host.render();
    for (auto _ : state) {
        // The lookup runs inside the timed loop: root, scroll view, stack, the ForEach at index 1,
        // then the row whose key ends in "#9" (index 9, the tenth), its stack, and its fourth
        // child, the button after the badge, the texts and the spacer.
        const ui::Node* button = nullptr;
        // The tenth row's button, looked up by key as an event from the page names it.
        for (const auto& child : host.root().children[0].node().children[0].node().children[1].node().children)
            if (child.node().key.ends_with("#9")) button = &child.node().children[0].node().children[3].node();
        // Tapping by key runs that row's handler and the re-render it causes, both timed with the
        // lookup.
        benchmark::DoNotOptimize(host.tap(button->key));
    }
}
BENCHMARK(BM_TapDispatchAndRerender)->Unit(benchmark::kMicrosecond);

}  // namespace
