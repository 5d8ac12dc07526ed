#pragma once
// WorksheetPainter: one worksheet page (its header, then a row per kanji: the model box and eight
// practice cells) laid out on a 794 × 1123 page and drawn on any WorksheetCanvas, so the preview and
// the PDF are the same drawing. Any thread; the canvas is the caller's.

#include <cstdint>
#include <string>
#include <vector>

#include "api/SearchDTOs.h"
#include "worksheet/WorksheetCanvas.h"

namespace velmarin::worksheet {

inline constexpr double kPageWidth = 794;
inline constexpr double kPageHeight = 1123;
inline constexpr double kPagePadding = 22;
inline constexpr double kCellSize = 64;
inline constexpr int kCellsPerRow = 8;
inline constexpr int kTracedCells = 3;  // the first cells show the character faintly, to trace over

// `page` counts from 1; the rows spread down the page by flexible gaps of at least 10.
void paintPage(WorksheetCanvas& canvas, const std::vector<KanjiDTO>& kanjis, const std::string& level,
               std::int64_t page, std::int64_t total);

}  // namespace velmarin::worksheet
