#pragma once
// GameAnswerFeedback: how a timed game's answer shows: the state of each option row by its text, and
// the haptic taps played when the game's tap counts change (medium for right, heavy for wrong or a
// timeout). Main actor only.

#include <optional>
#include <string>

#include "games/GameFeedback.h"
#include "shell/components/OMRRow.h"
#include "shell/design/VLTheme.h"

namespace velmarin {

// Open (`picked` none): neutral. Then the answer shows pickedRight when it was tapped, else correct;
// a tapped wrong text pickedWrong; every other text missed. A timeout's picked is the empty text.
// Options that read alike share their state.
OMROptionRow::State gameOptionState(const std::optional<std::string>& picked, const std::string& option,
                                    const std::string& answer);

// Applied to the game's screen: one medium tap per change of haptics.medium, one heavy per heavy.
ViewModifier gameHaptics(const GameHaptics& haptics);

}  // namespace velmarin
