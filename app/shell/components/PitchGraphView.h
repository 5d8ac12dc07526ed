#pragma once
// PitchGraphView: the melody of a word as a line graph: one dot per mora, high (a fifth of the way
// down) or low (at 60 %, clear of the captions), a line through them running on to the point of a following particle, the
// morae along the bottom and the particle が at the end. The width is divided into one slot per mora
// plus one for the particle, whatever width the container gives: the page stretches the drawing to
// it (dots and line keep their size), so layout() answers the geometry for any width.
// Main actor only (a view); layout() is pure.

#include <string>
#include <vector>

#include "pronunciation/PitchAccent.h"
#include "ui/Views.h"

namespace velmarin {

struct PitchGraphView {
    struct Dot {
        ui::Point centre;
        double diameter = 7;
        bool kernel = false;
    };
    struct Caption {
        std::string text;
        ui::Point centre;
    };
    struct Geometry {
        std::vector<ui::Point> line;  // the morae's points then the particle's; empty without morae
        std::vector<Dot> dots;
        std::vector<Caption> morae;
        Caption particle;
    };

    PitchAccentInfo info{};
    double height = 72;

    ui::View body() const;

    static Geometry layout(const PitchAccentInfo& info, double width, double height);
    static std::string accessibilityText(const PitchAccentInfo& info);
};

}  // namespace velmarin
