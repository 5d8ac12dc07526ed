// A lesson of 100 vocabulary items in the workspace: its vocabulary tab drawn (the screen's body, the
// resolve pass and the page), and the redraw after a tap that expands one item. Both are what the main
// actor does for the learner within a frame. The lesson is put into the screen's state as a load would
// (the loop is not served, so the screen's own load never runs).
#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <variant>

#include "BenchModel.h"
#include "screens/course/LessonWorkspaceView.h"
#include "ui/HtmlRenderer.h"
#include "ui/Symbols.h"
#include "ui/Views.h"

namespace {

using namespace velmarin;

LessonWorkspaceDTO lessonOf100() {
    LessonWorkspaceDTO ws;
    ws.courseId = "jlpt-n5";
    ws.lessonNo = 1;
    for (int i = 0; i < 100; ++i) {
        LessonVocabItemDTO word;
        word.id = std::to_string(i);
        word.expr = "先生" + word.id;
        word.reading = "せんせい";
        word.hv = "TIÊN SINH";
        word.meaning = "giáo viên " + word.id;
        word.exJa = "田中さんは先生です。";
        word.exVi = "Anh Tanaka là giáo viên.";
        word.mnemonic = "Người **sinh** ra *trước* (先) dạy người sau.";
        ws.vocab.push_back(std::move(word));
    }
    return ws;
}

struct Page {
    ui::View body() const { return ui::NavigationStack(ui::View(LessonWorkspaceView{.level = "N5", .lessonNo = 1})); }
};

// Children first, then what overlays carry (a row's open button lies over it).
const ui::Node* find(const ui::Node& node, const std::function<bool(const ui::Node&)>& wanted) {
    if (wanted(node)) return &node;
    for (const auto& child : node.children)
        if (const ui::Node* found = find(child.node(), wanted)) return found;
    for (const auto& m : node.modifiers)
        if (const auto* overlay = std::get_if<ui::mod::Overlay>(&m))
            if (const ui::Node* found = find(overlay->content->node(), wanted)) return found;
    return nullptr;
}

const ui::Node* withIdentifier(const ui::Node& node, const std::string& identifier) {
    return find(node, [&](const ui::Node& n) {
        const auto* id = n.modifier<ui::mod::AccessibilityIdentifier>();
        return id && id->text == identifier;
    });
}

// The screen shown with the lesson loaded and its deck empty (the links wait for the vault).
void showLesson(ui::Host& host) {
    host.render();
    const ui::Node* screen = find(host.root(), [](const ui::Node& n) {
        return n.kind == ui::Kind::component && n.as<ui::ComponentData>().model->type() == typeid(LessonWorkspaceView);
    });
    auto& s = static_cast<ui::StateBoxOf<LessonWorkspaceView::State>*>(screen->as<ui::ComponentData>().state)->value;
    s.workspace = lessonOf100();
    s.loading = false;
    host.render();
}

void BM_LessonVocab100Draw(benchmark::State& state) {
    BenchModel& bench = BenchModel::shared();
    runtime::MainActor::install(&bench.loop);
    ui::Host host{Page{}};
    host.put(bench.model);
    showLesson(host);
    ui::Symbols symbols(ui::nodeModulesFolder() / "lucide-static/icons");
    ui::HtmlRenderer renderer([&symbols](const std::string& name) { return symbols.svg(name); });
    std::string html;
    for (auto _ : state) {
        host.render();
        html = renderer.render(host);
        benchmark::DoNotOptimize(html);
    }
    if (html.find("vocab-row-99") == std::string::npos) state.SkipWithError("the vocabulary was not drawn");
    state.counters["html_bytes"] = static_cast<double>(html.size());
}
BENCHMARK(BM_LessonVocab100Draw)->Unit(benchmark::kMillisecond);

// Each iteration expands another item (the one before closes), as a tap on a row does.
void BM_LessonVocab100Expand(benchmark::State& state) {
    BenchModel& bench = BenchModel::shared();
    runtime::MainActor::install(&bench.loop);
    ui::Host host{Page{}};
    host.put(bench.model);
    showLesson(host);
    ui::Symbols symbols(ui::nodeModulesFolder() / "lucide-static/icons");
    ui::HtmlRenderer renderer([&symbols](const std::string& name) { return symbols.svg(name); });
    int item = 0;
    std::string html;
    for (auto _ : state) {
        item = (item + 37) % 100;
        const ui::Node* open = withIdentifier(host.root(), "vocab-open-" + std::to_string(item));
        if (!open) {
            state.SkipWithError("no row to open");
            break;
        }
        host.tap(open->key);
        html = renderer.render(host);
        benchmark::DoNotOptimize(html);
    }
    if (html.find("vocab-focus-" + std::to_string(item)) == std::string::npos) state.SkipWithError("nothing expanded");
}
BENCHMARK(BM_LessonVocab100Expand)->Unit(benchmark::kMillisecond);

}  // namespace
