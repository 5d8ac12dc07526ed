#pragma once
// StrokeOrderView: the stroke order of one kanji as an animation drawn by the UI layer (no web page
// inside the page): the served drawing is fetched once per view identity (60 s, off the main actor; a
// later change of `url` is not loaded), read as a StrokeDrawing, its background rendered to a picture
// beneath, and each stroke drawn over it as a path whose trim end moves from 0 to 1 on the
// StrokeTimeline (stroke k from 380·(k+1) ms, 0.32 s, "ease"). The drawing sits "xMidYMid meet" in an
// 11:13 frame clipped at radius 16. A change of `replayToken` (ReplayGate) hides every stroke and
// starts again; before the drawing has loaded it changes nothing and the animation still starts on
// load. A failed fetch or an unreadable drawing leaves the view empty and is logged.
// Thread safety: main actor only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/RepeatingTimer.h"
#include "shell/ScreenLifetime.h"
#include "strokeorder/StrokeDrawing.h"
#include "strokeorder/StrokeTimeline.h"
#include "ui/Views.h"

namespace velmarin {

struct StrokeOrderView {
    std::string url;
    int replayToken = 0;

    static constexpr double kWidth = 320;
    static constexpr double kHeight = kWidth * 13 / 11;

    // What a fetch leaves for the view: the strokes placed in the frame's space and the background's file.
    struct Prepared {
        std::vector<DrawnStroke> strokes;  // in a kSpace-sized space, the drawing placed "meet"
        std::optional<std::string> backgroundFile;
    };
    static constexpr ui::Size kSpace{1100, 1300};

    struct State : ScreenLifetime {
        bool requested = false;
        std::optional<Prepared> drawing;
        StrokeTimeline timeline;
        ReplayGate gate;
        std::unique_ptr<runtime::RepeatingTimer> ticker;
    };

    ui::View body(State& s) const;

    // Fetches and prepares the drawing at `url`; none when it cannot be had (the reason is logged).
    static std::optional<Prepared> prepare(const std::string& url);
    // The drawing's strokes moved into kSpace, centred and scaled to fit.
    static std::vector<DrawnStroke> placed(const StrokeDrawing& drawing);

private:
    static runtime::Task<std::optional<Prepared>> fetch(std::string url);
    static void start(State& s);
};

}  // namespace velmarin
