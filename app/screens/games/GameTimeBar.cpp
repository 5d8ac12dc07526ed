/*
 * Draws the time bar: the tone picks the fill colour and the clamped time sets the fill's width.
 */
#include "screens/games/GameTimeBar.h"

#include <algorithm>

#include "games/GameFeedback.h"
#include "shell/design/VLTheme.h"

namespace velmarin {

using namespace ui;

namespace {
const Color& toneColor(TimeBarTone tone) {
    switch (tone) {
        case TimeBarTone::matcha: return VLColor::matcha;
        case TimeBarTone::ochre: return VLColor::ochre;
        case TimeBarTone::seal: return VLColor::seal;
    }
    // Reached only for a tone outside the three enumerators, in which case the fill falls back to
    // seal.
    return VLColor::seal;
}
}  // namespace

View GameTimeBar::body() const {
    // Example: 42 fills 0.42 of the track, 150 gives a full bar and -5 an empty one.
    const double fraction = std::clamp(timeLeft, 0.0, 100.0) / 100;
    return ZStack(Alignment::leading(), {
        Fill(Capsule(), VLColor::surface).frame({.height = 6, .maxWidth = infinity}),
        Fill(Capsule(), toneColor(timeBarTone(timeLeft)))
            .frame(std::nullopt, 6)
            .relativeWidth(fraction)
            .animation(Animation::linear(0.1), fraction)
            .accessibilityIdentifier(identifier + "-fill"),
    })
        .frame({.height = 6, .maxWidth = infinity})
        .accessibilityIdentifier(identifier);
}

}  // namespace velmarin
