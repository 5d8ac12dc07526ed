#pragma once
// WorksheetFiles: the worksheet drawn into files: every page into one PDF for sharing, and one page as
// SVG for the on-screen preview (vector, so it stays sharp at any scale and pixel density). Both are
// made whole in memory first: a file is written complete or not at all. Any thread (the screen runs
// the export on the pool).

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "api/SearchDTOs.h"
#include "system/Error.h"

namespace velmarin::worksheet {

// Every page of `kanjis` (five to a page) into "velmarin-luyenviet-<level>.pdf" in `folder`, each page
// 794 × 1123 units. Fails with "level" for a level that may not name a file, "render" when cairo could
// not finish the document, or the write's own error; the path of the whole file otherwise.
Expected<std::filesystem::path> exportPdf(const std::vector<KanjiDTO>& kanjis, const std::string& level,
                                          const std::filesystem::path& folder);

// One page as an SVG document (`page` from 1).
Expected<std::string> pageSvg(const std::vector<KanjiDTO>& pageKanjis, const std::string& level, std::int64_t page,
                              std::int64_t total);

}  // namespace velmarin::worksheet
