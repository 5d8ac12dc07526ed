#pragma once
// StrokeDrawing: a served stroke-order drawing (SVG) read for the stroke-order view without a web view.
//   Reading: the text is parsed as XML (no entity is expanded, no document type is read) under a size cap
//   (kMaxBytes) and a nesting cap (kMaxDepth); anything else gives no drawing. The strokes are the `path`
//   elements whose `fill` attribute is exactly "none", in document order; each carries its ancestors'
//   and its own `transform`s (applied to its points) and its stroke style (width, caps, joins: its own
//   or the nearest ancestor's, from attributes or a `style` declaration). Path data is read up to its
//   first error; a stroke left with no drawing is dropped.
//   The rest of the drawing (outlines, stroke numbers…) is kept as the background: the same document with
//   the strokes removed and with everything that could run or fetch removed (scripts, foreign objects,
//   event-handler attributes, references that leave the document, style sheets naming addresses), so
//   nothing of a served drawing ever runs or reaches out. renderBackground draws it with librsvg.
//   The view box is the root's `viewBox`, else its width and height, else 1024 × 1024.
// Thread safety: pure functions; any thread (librsvg and cairo objects are made per call).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/Style.h"

namespace velmarin {

struct DrawnStroke {
    ui::Path path;  // in the drawing's user space (its view box)
    ui::StrokeStyle style;
};

struct StrokeDrawing {
    static constexpr std::size_t kMaxBytes = 2 * 1024 * 1024;
    static constexpr int kMaxDepth = 64;

    double viewX = 0, viewY = 0, viewWidth = 1024, viewHeight = 1024;
    std::vector<DrawnStroke> strokes;
    std::string background;  // an SVG document without the strokes, safe to render

    static std::optional<StrokeDrawing> read(std::string_view svg);
};

// The background drawn "xMidYMid meet" into a transparent PNG of the given pixel size; none when
// librsvg cannot read it or the drawing libraries cannot be loaded (logged).
std::optional<std::string> renderBackground(const std::string& svg, int width, int height);

// The path of a kanji's drawing under the server root: the character percent-encoded as one path segment
// (only A-Z a-z 0-9 - . _ ~ stay), so no text of the server's can change the resource asked for.
std::string strokeDrawingPath(std::string_view character);

}  // namespace velmarin
