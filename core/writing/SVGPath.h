#pragma once
// SVGPath: the stroke outlines' path data as drawable paths. A small reader of the commands M L H V C
// Q S Z in absolute and relative form, with rules of its own (it is not a general SVG path reader):
//   - the text is walked by grapheme clusters; a letter (first code point Unicode Alphabetic, any
//     script) is a token of its own; only ",", " ", "\n" and "\t" separate (a carriage return joins
//     the token); everything else joins the pending token, so "10-3" is one token and "1e-5" three;
//   - a token is a number only when it is wholly [+-]digits with at most one "." and at least one
//     digit; any other token, a letter included, reads as 0 where a number is expected;
//   - every absolute y becomes flipY - y and every relative dy is subtracted, so the data set's y-up
//     outlines land in the y-down stroke space (flipY 900);
//   - pairs after M (m) draw lines (l); S's first control point is the current point (no reflection);
//     Z returns to the subpath's start; unknown commands (arcs, T, other scripts' letters) and
//     numbers before any command are skipped token by token up to the next command letter;
//   - a command whose operands run past the end is dropped and ends the reading; tokens after Z up
//     to the next command are skipped.
// Every input ends in one pass and nothing is read past the tokens. Pure functions; any thread.

#include <string_view>
#include <vector>

#include "ui/Style.h"
#include "writing/KanjiStrokeData.h"

namespace velmarin {

class SVGPath {
public:
    SVGPath() = delete;

    // The path of `d`, every y mirrored by flipY (the stroke outlines: 900).
    static ui::Path path(std::string_view d, double flipY);

    // The points of path(d, flipY)'s elements in order: a move or a line gives its point, a quadratic
    // curve its control and end, a cubic its two controls and end, a close nothing. Curves are not
    // flattened: `flatness` is accepted and not used.
    static std::vector<StrokePoint> polyline(std::string_view d, double flipY, double flatness);
};

}  // namespace velmarin
