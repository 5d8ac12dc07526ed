/*
 * Maps a game's picked text to option row states and applies the game's haptic counters as sensory
 * feedback.
 */
#include "shell/components/GameAnswerFeedback.h"

namespace velmarin {

using namespace ui;

OMROptionRow::State gameOptionState(const std::optional<std::string>& picked, const std::string& option,
                                    const std::string& answer) {
    using State = OMROptionRow::State;
    if (!picked) return State::neutral;
    // Texts are compared by sameAnswerText, so an option that reads like the answer is treated as
    // the answer.
    const bool chosen = sameAnswerText(option, *picked);
    if (sameAnswerText(option, answer)) return chosen ? State::pickedRight : State::correct;
    return chosen ? State::pickedWrong : State::missed;
}

ViewModifier gameHaptics(const GameHaptics& haptics) {
    return [haptics](View view) {
        return view.sensoryFeedback(Feedback::impact(Feedback::ImpactWeight::medium), haptics.medium)
            .sensoryFeedback(Feedback::impact(Feedback::ImpactWeight::heavy), haptics.heavy);
    };
}

}  // namespace velmarin
