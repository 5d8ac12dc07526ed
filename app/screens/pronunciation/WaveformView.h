#pragma once
// WaveformView: the microphone levels of a running take as a row of bars, oldest first, one bar per
// level: 3 points wide and 2 apart, centred in the full width, each max(3, level × 160) high (a level
// that is not a number draws the 3-point floor). There is no ceiling: a level above 0.25 draws a bar
// taller than the 40-point row the practice card gives it. Main actor only (a view); barHeight() is pure.

#include <vector>

#include "ui/Views.h"

namespace velmarin {

struct WaveformView {
    static constexpr double kBarWidth = 3, kBarSpacing = 2;

    std::vector<double> levels{};

    ui::View body() const;

    static double barHeight(double level);
};

}  // namespace velmarin
