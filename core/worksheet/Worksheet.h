#pragma once
// Worksheet: the rules the worksheet screen and its pages are drawn by: how the loaded kanji fall into
// pages of five, the header texts, the Hán-Việt line under a model character, and the exported file's
// name. Pure functions; any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/SearchDTOs.h"

namespace velmarin::worksheet {

inline constexpr std::int64_t kPerPage = 5;

// At least one page, even for no kanji: 0 → 1, 5 → 1, 6 → 2, 50 → 10.
std::int64_t totalPages(std::size_t kanjiCount);
// The kanji of page `page` (from 0): empty when the page lies beyond the data (a shorter reload
// leaves the previewed page where it was).
std::vector<KanjiDTO> pageKanjis(const std::vector<KanjiDTO>& kanjis, std::int64_t page);
// Every page's kanji, in page order: totalPages entries.
std::vector<std::vector<KanjiDTO>> pages(const std::vector<KanjiDTO>& kanjis);

// The screen's header.
// A level that is not N5…N1 is left out of a title: "Phiếu luyện viết".
std::string screenTitle(const std::string& level);            // "Phiếu luyện viết N5"
std::string screenSubtitle(std::size_t kanjiCount);           // "Bố cục 5 chữ/trang · 15 chữ · lưới Mễ tự cách"
std::string pageLabel(std::int64_t page, std::int64_t total);  // page from 0: "1/10"

// What the screen says when the export failed (`code` of the failure): a level that is not N5…N1 sends
// the learner to choose one; anything else asks for another try.
std::string exportFailureText(const std::string& code);

// A printed page's header.
std::string pageTitle(const std::string& level);                   // "Phiếu Luyện Viết Cấp Độ N5"
extern const char* const kPageSubtitle;
std::string pageNumber(std::int64_t page, std::int64_t total);     // page from 1: "Trang 1 / 10"

// The first two Hán-Việt readings joined by ", " and upper-cased by Unicode rules ("nhật" → "NHẬT");
// a reading that is not valid UTF-8 is left out rather than drawn as garbage.
std::string hanVietLine(const KanjiDTO& kanji);

// The exported file's name, "velmarin-luyenviet-N5.pdf"; only N1–N5 may reach a file name, so any
// other level (a hand-edited settings file) gives none.
std::optional<std::string> pdfFileName(const std::string& level);

}  // namespace velmarin::worksheet
