#pragma once
// GameAnswerFeedback: how a timed game's answer shows: the option rows with the state of each by its
// text, and the haptic taps played when the game's tap counts change (medium for right, heavy for wrong
// or a timeout). Main actor only.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "games/GameFeedback.h"
#include "shell/components/OMROptionRow.h"
#include "shell/design/VLTheme.h"

namespace velmarin {

// Open (`picked` none): neutral. Then the answer shows pickedRight when it was tapped, else correct;
// a tapped wrong text pickedWrong; every other text missed. A timeout's picked is the empty text.
// Options that read alike share their state.
OMROptionRow::State gameOptionState(const std::optional<std::string>& picked, const std::string& option,
                                    const std::string& answer);

// The round's option rows in the order given, each in its gameOptionState and identified `prefix` and
// its place ("rush-opt0"…); a tap hands the row's text to `resolve`.
ui::View gameOptionRows(const std::vector<std::string>& options, const std::optional<std::string>& picked,
                        const std::string& answer, const std::string& prefix, std::function<void(const std::string&)> resolve);

// Applied to the game's screen: one medium tap per change of haptics.medium, one heavy per heavy.
ViewModifier gameHaptics(const GameHaptics& haptics);

}  // namespace velmarin
