// Answer-sheet photos: a 12-megapixel phone photo to answers (decode, orientation, scaling, reading) as
// the program's scanner does it (the JPEG reduced while decoded to no less than the reader's width),
// its halves, the whole decode, and the reader alone on an A4 working page.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "AnswerSheet.h"
#include "exam/OMRImageAnalyzer.h"
#include "exam/OMRSheetGeometry.h"
#include "system/imaging/ImageLoading.h"

namespace {
using namespace velmarin;

const char* kMarks = "A b . D AC c . B BD a . . C D . A . b . . D c . AB . B . . . C";

// Grain as a camera adds it (±12 grey levels), so the JPEG is as large as a photo's, not a drawing's.
ui::Rgba8Image grainy(ui::Rgba8Image image) {
    std::uint32_t state = 12345;
    for (std::size_t i = 0; i < image.bytes.size(); i += 4) {
        state = state * 1664525u + 1013904223u;
        const int delta = static_cast<int>(state >> 27) - 12;
        for (int c = 0; c < 3; ++c) image.bytes[i + c] = static_cast<std::uint8_t>(std::clamp(image.bytes[i + c] + delta, 0, 255));
    }
    return image;
}

// A 2912 × 4117 photo (12.0 megapixels) stored sideways with orientation 6, as phones store it.
const std::vector<std::uint8_t>& photo12Mp() {
    static const std::vector<std::uint8_t> bytes = [] {
        const tools::AnswerSheetLayout layout{.questionCount = 30, .answers = *tools::parseAnswers(kMarks), .width = 2912, .height = 4117};
        return tools::encodeAnswerSheet(grainy(tools::drawAnswerSheet(layout)), tools::SheetFormat::jpeg, 92, true);
    }();
    return bytes;
}

void BM_PhotoToAnswers12Mp(benchmark::State& state) {
    const auto& bytes = photo12Mp();
    state.counters["megabytes"] = static_cast<double>(bytes.size()) / 1e6;
    for (auto _ : state) {
        auto page = ui::decodeImage(bytes, OMRSheetGeometry::kPageWidth);
        auto answers = OMRImageAnalyzer::detect(*page, 30);
        if (answers.size() != 17) state.SkipWithError("misread");
        benchmark::DoNotOptimize(answers);
    }
}
BENCHMARK(BM_PhotoToAnswers12Mp)->Unit(benchmark::kMillisecond);

// Its two halves: the decoder (libjpeg-turbo at half scale, orientation, white under transparency) and
// the reader (scaling 1456 × 2058 to 800 × 1130, grey, discs); and the photo decoded whole.
void BM_Decode12MpPhoto(benchmark::State& state) {
    const auto& bytes = photo12Mp();
    for (auto _ : state) benchmark::DoNotOptimize(ui::decodeImage(bytes, OMRSheetGeometry::kPageWidth));
}
BENCHMARK(BM_Decode12MpPhoto)->Unit(benchmark::kMillisecond);

void BM_Detect12MpReducedPage(benchmark::State& state) {
    const ui::Rgba8Image page = *ui::decodeImage(photo12Mp(), OMRSheetGeometry::kPageWidth);
    for (auto _ : state) benchmark::DoNotOptimize(OMRImageAnalyzer::detect(page, 30));
}
BENCHMARK(BM_Detect12MpReducedPage)->Unit(benchmark::kMillisecond);

void BM_Decode12MpPhotoWhole(benchmark::State& state) {
    const auto& bytes = photo12Mp();
    for (auto _ : state) benchmark::DoNotOptimize(ui::decodeImage(bytes));
}
BENCHMARK(BM_Decode12MpPhotoWhole)->Unit(benchmark::kMillisecond);

void BM_Detect12MpPage(benchmark::State& state) {
    const ui::Rgba8Image page = *ui::decodeImage(photo12Mp());
    for (auto _ : state) benchmark::DoNotOptimize(OMRImageAnalyzer::detect(page, 30));
}
BENCHMARK(BM_Detect12MpPage)->Unit(benchmark::kMillisecond);

void BM_DetectA4Page(benchmark::State& state) {
    const tools::AnswerSheetLayout layout{.questionCount = 30, .answers = *tools::parseAnswers(kMarks)};
    const ui::Rgba8Image page = tools::drawAnswerSheet(layout);
    for (auto _ : state) {
        auto answers = OMRImageAnalyzer::detect(page, 30);
        benchmark::DoNotOptimize(answers);
    }
}
BENCHMARK(BM_DetectA4Page)->Unit(benchmark::kMillisecond);

}  // namespace
