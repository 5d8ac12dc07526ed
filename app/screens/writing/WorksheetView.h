#pragma once
// WorksheetView: the worksheet section ("Bài tập"): up to 50 kanji of the learner's level (every level
// when the level has none), previewed a page of five at a time at the offered width, and exported as
// one PDF of every page which the learner then shares. The preview is the PDF's own page painter
// drawing into an SVG file, redrawn on the pool whenever the page, the list or the level changes.
// A load leaves the page and the exported file alone; the file, once made, stays for the screen's life.
// Main actor only.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "api/SearchDTOs.h"
#include "shell/ScreenLifetime.h"
#include "ui/Views.h"

namespace velmarin {

class AppModel;

struct WorksheetView {
    struct State : ScreenLifetime {
        std::vector<KanjiDTO> kanjis;
        std::int64_t page = 0;
        bool loading = true;
        std::optional<std::string> error;
        bool exporting = false;
        std::optional<std::filesystem::path> pdfURL;
        std::optional<std::string> exportError;  // the last export's failure, shown until the next try

        std::uint64_t loads = 0;                      // finished loads: a new list redraws the preview
        std::optional<std::filesystem::path> preview;  // the previewed page's drawing, once drawn
        std::uint64_t previews = 0;                    // drawings made: each has its own file

        ~State();
    };

    ui::View body(State& s) const;

private:
    static ui::View content(State& s, AppModel& app);
    static ui::View header(State& s, AppModel& app);
    static ui::View preview(State& s);
    static ui::View exportButton(State& s, AppModel& app);
};

}  // namespace velmarin
