#include "shell/components/StrokeOrderView.h"

#include <algorithm>
#include <filesystem>
#include <functional>

#include "api/VelmarinAPI.h"
#include "runtime/MainActor.h"
#include "shell/design/VLTheme.h"
#include "system/AtomicFile.h"
#include "system/RunFolder.h"
#include "system/Log.h"

namespace velmarin {

using namespace ui;

namespace {

constexpr std::chrono::milliseconds kFetchTimeout{60'000};
// The background is rendered at twice the frame's points, for sharp stroke numbers on dense screens.
constexpr int kPixelScale = 2;

Path movedInto(const Path& path, double scale, double dx, double dy) {
    Path out;
    auto x = [&](double v) { return dx + v * scale; };
    auto y = [&](double v) { return dy + v * scale; };
    for (const Path::Command& c : path.commands()) {
        switch (c.verb) {
            case 'M': out.moveTo(x(c.x), y(c.y)); break;
            case 'L': out.lineTo(x(c.x), y(c.y)); break;
            case 'Q': out.quadCurveTo(x(c.x), y(c.y), x(c.x1), y(c.y1)); break;
            case 'C': out.curveTo(x(c.x), y(c.y), x(c.x1), y(c.y1), x(c.x2), y(c.y2)); break;
            default: out.closeSubpath(); break;
        }
    }
    return out.stretchedFrom(StrokeOrderView::kSpace);
}

}  // namespace

std::vector<DrawnStroke> StrokeOrderView::placed(const StrokeDrawing& drawing) {
    const double scale = std::min(kSpace.width / drawing.viewWidth, kSpace.height / drawing.viewHeight);
    const double dx = (kSpace.width - drawing.viewWidth * scale) / 2 - drawing.viewX * scale;
    const double dy = (kSpace.height - drawing.viewHeight * scale) / 2 - drawing.viewY * scale;
    // The page draws stretched paths with strokes of a fixed width in points: the drawing's width
    // in its own units, scaled to the frame.
    const double pointsPerUnit = scale * kWidth / kSpace.width;
    std::vector<DrawnStroke> out;
    for (const DrawnStroke& stroke : drawing.strokes) {
        DrawnStroke moved{movedInto(stroke.path, scale, dx, dy), stroke.style};
        moved.style.lineWidth = stroke.style.lineWidth * pointsPerUnit;
        out.push_back(std::move(moved));
    }
    return out;
}

std::optional<StrokeOrderView::Prepared> StrokeOrderView::prepare(const std::string& url) {
    auto fetched = VelmarinAPI::download(url, {.maxBytes = StrokeDrawing::kMaxBytes, .timeout = kFetchTimeout});
    if (!fetched) {
        platform::Log::error("strokes", "the drawing " + url + " could not be fetched: " + fetched.error().errorDescription());
        return std::nullopt;
    }
    if (fetched->status < 200 || fetched->status > 299) {
        platform::Log::error("strokes", "the drawing " + url + " answered " + std::to_string(fetched->status));
        return std::nullopt;
    }
    const auto drawing = StrokeDrawing::read(fetched->body);
    if (!drawing) {
        platform::Log::error("strokes", "the drawing " + url + " is not a drawing the view can read");
        return std::nullopt;
    }
    Prepared prepared{placed(*drawing), std::nullopt};
    if (auto png = renderBackground(drawing->background, static_cast<int>(kWidth) * kPixelScale,
                                    static_cast<int>(kHeight) * kPixelScale)) {
        // Named by content, so views of one kanji share one file and a changed drawing gets a new one; in
        // this run's own folder, where no other program can put a file of that name first.
        const auto folder = platform::runFolder();
        const auto file = folder ? *folder / ("strokes-" + std::to_string(std::hash<std::string>{}(*png)) + ".png")
                                 : std::filesystem::path();
        auto written = folder ? platform::writeFileAtomically(file, *png) : Expected<void>(tl::unexpected(folder.error()));
        if (written) prepared.backgroundFile = file.string();
        else platform::Log::error("strokes", "the background of " + url + " could not be written: " + written.error().message);
    } else {
        platform::Log::error("strokes", "the background of " + url + " could not be rendered");
    }
    return prepared;
}

runtime::Task<std::optional<StrokeOrderView::Prepared>> StrokeOrderView::fetch(std::string url) {
    auto job = runtime::onBackground([url] { return prepare(url); });
    std::optional<Prepared> prepared = co_await job;
    co_return prepared;
}

void StrokeOrderView::start(State& s) {
    s.timeline.begin(runtime::MainActor::clock().continuousNow());
    // Each tick is a turn of the main actor, after which the page shows the strokes that have started.
    s.ticker = std::make_unique<runtime::RepeatingTimer>(StrokeTimeline::kStep, [&s](runtime::ContinuousTime at) {
        if (s.timeline.allStarted(at)) s.ticker->stop();
    });
    s.ticker->start();
}

View StrokeOrderView::body(State& s) const {
    if (!s.requested) {
        s.requested = true;
        s.run(fetch(url), [&s](std::optional<Prepared> prepared) {
            if (!prepared) return;
            s.timeline = StrokeTimeline(prepared->strokes.size());
            s.drawing = std::move(prepared);
            start(s);
        });
    }
    if (s.gate.shouldReplay(replayToken) && s.drawing) start(s);

    std::vector<View> layers;
    if (s.drawing) {
        if (s.drawing->backgroundFile)
            layers.push_back(ImageFile(*s.drawing->backgroundFile).frame({.maxWidth = infinity, .maxHeight = infinity}));
        const auto now = runtime::MainActor::clock().continuousNow();
        for (std::size_t k = 0; k < s.drawing->strokes.size(); ++k) {
            const DrawnStroke& stroke = s.drawing->strokes[k];
            const bool drawn = s.timeline.started(k, now);
            // Hidden at once (no animation), drawn along the curve; the opacity keeps a round cap's dot
            // of an empty dash from showing.
            View line = Stroke(PathShape(stroke.path).trim(0, drawn ? 1 : 0), VLColor::ink, stroke.style);
            line.opacity(drawn ? 1 : 0)
                .animation(drawn ? std::optional(Animation::ease(StrokeTimeline::kDraw.count() / 1000.0)) : std::nullopt, drawn)
                .accessibilityIdentifier("stroke-" + std::to_string(k))
                .frame({.maxWidth = infinity, .maxHeight = infinity});
            layers.push_back(std::move(line));
        }
    }
    return ZStack(std::move(layers))
        .frame(kWidth, kHeight)
        .clipShape(RoundedRectangle(VLRadius::card))
        .accessibilityLabel("Thứ tự nét viết");
}

}  // namespace velmarin
