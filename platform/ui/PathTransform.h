#pragma once
// PathTransform: a path under an affine scale about the origin, as a canvas draws a path laid out in
// its own units at the size it is given (the platform's scale transform applied to a path).
// Thread safety: a pure function.

#include "ui/Style.h"

namespace velmarin::ui {

inline Path scaled(const Path& path, double sx, double sy) {
    Path out;
    for (const Path::Command& c : path.commands()) {
        switch (c.verb) {
            case 'M': out.moveTo(c.x * sx, c.y * sy); break;
            case 'L': out.lineTo(c.x * sx, c.y * sy); break;
            case 'Q': out.quadCurveTo(c.x * sx, c.y * sy, c.x1 * sx, c.y1 * sy); break;
            case 'C': out.curveTo(c.x * sx, c.y * sy, c.x1 * sx, c.y1 * sy, c.x2 * sx, c.y2 * sy); break;
            default: out.closeSubpath(); break;
        }
    }
    if (path.stretchSpace()) out.stretchedFrom(*path.stretchSpace());
    return out;
}

}  // namespace velmarin::ui
