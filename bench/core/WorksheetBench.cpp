// Kanji worksheets: one preview page drawn (a page flip waits for it) and the 50-kanji PDF exported.
// Fonts are loaded by the first drawing, as the screen's first preview does before any flip.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "worksheet/Worksheet.h"
#include "worksheet/WorksheetFiles.h"

namespace {
using namespace velmarin;

std::vector<KanjiDTO> fiftyKanji() {
    std::vector<KanjiDTO> list;
    for (char32_t code = 0x4E00; list.size() < 50; code += 7) {
        KanjiDTO kanji;
        kanji.ch = {char(0xE0 | (code >> 12)), char(0x80 | ((code >> 6) & 0x3F)), char(0x80 | (code & 0x3F))};
        kanji.hanViet = {"nhất", "nhứt"};
        list.push_back(kanji);
    }
    return list;
}

void BM_WorksheetPreviewPage(benchmark::State& state) {
    const auto kanjis = fiftyKanji();
    (void)worksheet::pageSvg(worksheet::pageKanjis(kanjis, 0), "N5", 1, 10);
    std::int64_t page = 0;
    for (auto _ : state) {
        auto svg = worksheet::pageSvg(worksheet::pageKanjis(kanjis, page), "N5", page + 1, 10);
        if (!svg) state.SkipWithError(svg.error().message.c_str());
        benchmark::DoNotOptimize(svg);
        page = (page + 1) % 10;
    }
}
BENCHMARK(BM_WorksheetPreviewPage)->Unit(benchmark::kMillisecond);

void BM_WorksheetExport50Kanji(benchmark::State& state) {
    const auto kanjis = fiftyKanji();
    const auto folder = std::filesystem::temp_directory_path() / "velmarin-worksheet-bench";
    (void)worksheet::pageSvg(worksheet::pageKanjis(kanjis, 0), "N5", 1, 10);
    for (auto _ : state) {
        auto file = worksheet::exportPdf(kanjis, "N5", folder);
        if (!file) state.SkipWithError(file.error().message.c_str());
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}
BENCHMARK(BM_WorksheetExport50Kanji)->Unit(benchmark::kMillisecond);

}  // namespace
