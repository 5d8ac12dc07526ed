/*
 * Draws each level as a fixed-width bar in the seal colour, with its height from barHeight. The
 * bars sit in a centred row and are keyed by their index.
 */
#include "screens/pronunciation/WaveformView.h"

#include <algorithm>
#include <cmath>

#include "shell/design/VLTheme.h"

namespace velmarin {

using namespace ui;

// Worked examples: level 0.1 gives 0.1 × 4 × 40 = 16 points, and level 0.01 gives 1.6, which is
// raised to the 3-point floor.
double WaveformView::barHeight(double level) {
    // Four times the level, over the card's 40-point row.
    return std::isnan(level) ? 3.0 : std::max(3.0, level * 4 * 40);
}

View WaveformView::body() const {
    std::vector<View> bars;
    bars.reserve(levels.size());
    for (std::size_t i = 0; i < levels.size(); ++i)
        bars.push_back(Fill(RoundedRectangle(1.5), VLColor::seal).frame(kBarWidth, barHeight(levels[i])).id(std::to_string(i)));
    return HStack({.alignment = VAlign::center, .spacing = kBarSpacing}, std::move(bars)).frame({.maxWidth = infinity});
}

}  // namespace velmarin
