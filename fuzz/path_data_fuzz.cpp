// The stroke-order view's path-data reader, and the drawing reader around it: any bytes as path data
// and as a drawing. Whatever comes in, both end; the path reader stops no later than the text's end,
// reports where, and every point it gives is finite.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "strokeorder/PathData.h"
#include "strokeorder/StrokeDrawing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const velmarin::PathDataReading reading = velmarin::readPathData(text);
    if (reading.errorOffset > text.size()) std::abort();
    if (reading.complete && reading.errorOffset != text.size()) std::abort();
    for (const auto& c : reading.path.commands())
        for (double v : {c.x, c.y, c.x1, c.y1, c.x2, c.y2})
            if (!std::isfinite(v)) std::abort();
    if (!reading.path.commands().empty() && reading.path.commands().front().verb != 'M') std::abort();
    (void)velmarin::StrokeDrawing::read(text);
    return 0;
}
