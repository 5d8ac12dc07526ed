// The stroke-data document and the SVG path reader: any bytes as a document, and any bytes (and every
// accepted document's outlines) as path data. Whatever comes in, the readers end without reading past
// their input, and what they accept keeps its invariants.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "writing/KanjiStrokeStore.h"
#include "writing/SVGPath.h"

namespace {

void readPath(std::string_view d) {
    using velmarin::SVGPath;
    const velmarin::ui::Path path = SVGPath::path(d, 900);
    const auto points = SVGPath::polyline(d, 900, 0.5);
    if (points.size() > 3 * path.commands().size()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    readPath(text);
    const auto document = velmarin::KanjiStrokeStore::parse(text);
    if (!document) return 0;
    const auto strokes = static_cast<std::size_t>(document->strokeCount());
    if (strokes == 0 || strokes != document->strokeDs().size()) std::abort();
    if (!document->medians().empty() && document->medians().size() != strokes) std::abort();
    for (const auto& d : document->strokeDs()) readPath(d);
    return 0;
}
