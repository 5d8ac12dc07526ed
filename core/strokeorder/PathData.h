#pragma once
// PathData: an SVG drawing's path data ("d") read as a renderer reads it, into the UI layer's path.
//   Commands M L H V C S Q T A Z, absolute (upper case) and relative (lower case); a command letter may
//   be followed by several operand groups (after M/m they are lines). Numbers follow the SVG grammar:
//   "10-3" is two numbers, "0.5.5" is 0.5 and .5, exponents are read ("1e-2"); commas and white space
//   separate; an arc's two flags are single digits 0 or 1 that need no separator.
//   S and T reflect the previous curve's last control point (of a C/S, or of a Q/T), else use the
//   current point; H and V become lines; Z returns to the subpath's start; arcs become cubic curves of
//   at most a quarter turn each (a zero radius draws a line, an arc to its own start nothing).
//   On the first error (an unknown letter, missing operands, a bad flag, data before the first move)
//   reading stops and what was read before it is kept, as SVG renderers do.
// Thread safety: pure functions.

#include <cstddef>
#include <string_view>

#include "ui/Style.h"

namespace velmarin {

struct PathDataReading {
    ui::Path path;
    bool complete = true;        // false: an error stopped the reading
    std::size_t errorOffset = 0;  // where it stopped (the text's size when complete)
};

PathDataReading readPathData(std::string_view d);

}  // namespace velmarin
