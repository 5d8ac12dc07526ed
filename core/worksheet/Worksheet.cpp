/*
 * Splits a kanji list into pages of kPerPage and builds the Vietnamese texts that the worksheet
 * screen and the printed pages show. The page helpers build on one another: pages asks totalPages
 * for a count and pageKanjis for each slice, so an empty list still gives one empty page. Every
 * title and file-name helper goes through jlptLevel, so a level it does not recognise is left out
 * of titles and gives no file name.
 */
#include "worksheet/Worksheet.h"

#include <algorithm>
#include <memory>

#include <glib.h>

#include "models/JLPTLevel.h"
#include "system/Utf8.h"

namespace velmarin::worksheet {

std::int64_t totalPages(std::size_t kanjiCount) {
    const auto count = static_cast<std::int64_t>(kanjiCount);
    // Ceiling division with a floor of one: 11 kanji give (11 + 4) / 5 = 3 pages.
    return std::max<std::int64_t>(1, (count + kPerPage - 1) / kPerPage);
}

std::vector<KanjiDTO> pageKanjis(const std::vector<KanjiDTO>& kanjis, std::int64_t page) {
    if (page < 0) return {};
    const auto first = static_cast<std::size_t>(page) * static_cast<std::size_t>(kPerPage);
    if (first >= kanjis.size()) return {};
    // The last page may be short: with 12 kanji, page 2 has first 10 and last min(12, 15) = 12, so
    // it holds two kanji.
    const auto last = std::min(kanjis.size(), first + static_cast<std::size_t>(kPerPage));
    return {kanjis.begin() + static_cast<std::ptrdiff_t>(first), kanjis.begin() + static_cast<std::ptrdiff_t>(last)};
}

std::vector<std::vector<KanjiDTO>> pages(const std::vector<KanjiDTO>& kanjis) {
    std::vector<std::vector<KanjiDTO>> all;
    const std::int64_t total = totalPages(kanjis.size());
    for (std::int64_t page = 0; page < total; ++page) all.push_back(pageKanjis(kanjis, page));
    return all;
}

std::string screenTitle(const std::string& level) {
    const auto named = jlptLevel(level);
    return named ? "Phiếu luyện viết " + levelText(*named) : "Phiếu luyện viết";
}

std::string screenSubtitle(std::size_t kanjiCount) {
    return "Bố cục 5 chữ/trang · " + std::to_string(kanjiCount) + " chữ · lưới Mễ tự cách";
}

std::string pageLabel(std::int64_t page, std::int64_t total) {
    return std::to_string(page + 1) + "/" + std::to_string(total);
}

std::string exportFailureText(const std::string& code) {
    if (code == "level") return "Không xuất được PDF: cấp độ đang chọn không hợp lệ. Hãy chọn lại cấp độ (N5–N1).";
    return "Không xuất được PDF. Hãy thử lại.";
}

std::string pageTitle(const std::string& level) {
    const auto named = jlptLevel(level);
    return named ? "Phiếu Luyện Viết Cấp Độ " + levelText(*named) : "Phiếu Luyện Viết";
}

const char* const kPageSubtitle = "Bố cục 5 chữ / trang · Chuẩn lưới Mễ tự cách & Âm Hán-Việt";

std::string pageNumber(std::int64_t page, std::int64_t total) {
    return "Trang " + std::to_string(page) + " / " + std::to_string(total);
}

std::string hanVietLine(const KanjiDTO& kanji) {
    std::string joined;
    std::size_t taken = 0;
    for (const std::string& reading : kanji.hanViet) {
        // The count rises before the validity check, so an invalid reading still uses one of the
        // two slots: readings "a", an invalid one, then "c" give only "A".
        if (taken == 2) break;
        ++taken;
        if (!platform::isValidUtf8(reading)) continue;
        if (!joined.empty()) joined += ", ";
        joined += reading;
    }
    if (joined.empty()) return joined;
    // The explicit length bounds what is read. GLib owns the upper-cased copy, and the pointer
    // releases it with g_free when it leaves scope. If GLib returns null, the readings are
    // returned as written.
    const std::unique_ptr<gchar, decltype(&g_free)> upper(g_utf8_strup(joined.data(), static_cast<gssize>(joined.size())), g_free);
    return upper ? std::string(upper.get()) : joined;
}

std::optional<std::string> pdfFileName(const std::string& level) {
    const auto named = jlptLevel(level);
    if (!named) return std::nullopt;
    return "velmarin-luyenviet-" + levelText(*named) + ".pdf";
}

}  // namespace velmarin::worksheet
