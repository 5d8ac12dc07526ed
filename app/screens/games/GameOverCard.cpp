/*
 * Lays out the end-of-game card from plain fields. The replay button only calls onReplay, so the
 * game decides what restarting means.
 */
#include "screens/games/GameOverCard.h"

#include "shell/design/VLTheme.h"

namespace velmarin {

using namespace ui;

View GameOverCard::body() const {
    // Example: score 12 and best 30 show "12" over "điểm — best 30". The message's Text is built
    // even when there is no message, since it is an argument to When; value_or avoids
    // dereferencing an empty optional.
    return VStack({.spacing = VLSpacing::lg}, {
        Text(title).font(VLType::display).foregroundStyle(titleColor).accessibilityIdentifier("game-over-title"),
        VStack({.spacing = VLSpacing::xs}, {
            Text(std::to_string(score)).font(VLType::glyph).foregroundStyle(VLColor::ink).accessibilityIdentifier("game-over-score"),
            Text(bestLine(best)).font(VLType::note).foregroundStyle(VLColor::inkSubtle).accessibilityIdentifier("game-over-best"),
        }),
        When(message.has_value(), Text(message.value_or(""))
                                      .font(VLType::caption)
                                      .foregroundStyle(VLColor::seal)
                                      .multilineTextAlignment(TextAlignment::center)
                                      .accessibilityIdentifier("game-over-message")),
        Button(replayTitle, onReplay).modifier(vlPrimaryButton()).accessibilityIdentifier(replayIdentifier),
    })
        .padding(VLSpacing::lg)
        .frame({.maxWidth = infinity})
        .modifier(vlGlassCard(VLGlass::still, VLRadius::card))
        .padding(VLSpacing::md);
}

}  // namespace velmarin
