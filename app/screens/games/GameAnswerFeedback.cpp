/*
 * Turns a timed game's round into option rows and its haptic counters into taps. gameOptionState
 * judges each row by comparing texts, never indexes, so gameOptionRows needs only the options, the
 * picked text and the answer. Each row's tap hands its own text back to the game's resolve
 * callback.
 */
#include "screens/games/GameAnswerFeedback.h"

namespace velmarin {

using namespace ui;

OMROptionRow::State gameOptionState(const std::optional<std::string>& picked, const std::string& option,
                                    const std::string& answer) {
    using State = OMROptionRow::State;
    // Until something is picked, every row stays neutral. Example: with answer "a" and picked "b",
    // row "a" is correct, "b" is pickedWrong and "c" is missed.
    if (!picked) return State::neutral;
    const bool chosen = sameAnswerText(option, *picked);
    if (sameAnswerText(option, answer)) return chosen ? State::pickedRight : State::correct;
    return chosen ? State::pickedWrong : State::missed;
}

View gameOptionRows(const std::vector<std::string>& options, const std::optional<std::string>& picked,
                    const std::string& answer, const std::string& prefix, std::function<void(const std::string&)> resolve) {
    std::vector<View> rows;
    for (std::size_t i = 0; i < options.size(); ++i) {
        const std::string& text = options[i];
        // The action captures the row's text by value, so a tap reports the text that row was
        // built with.
        rows.push_back(View(OMROptionRow{.index = static_cast<int>(i),
                                         .text = text,
                                         .state = gameOptionState(picked, text, answer),
                                         .action = [resolve, text] { resolve(text); }})
                           .accessibilityIdentifier(prefix + std::to_string(i))
                           .id(std::to_string(i)));
    }
    return VStack({.spacing = VLSpacing::sm}, std::move(rows)).padding(Edges::horizontal, VLSpacing::md);
}

ViewModifier gameHaptics(const GameHaptics& haptics) {
    return [haptics](View view) {
        return view.sensoryFeedback(Feedback::impact(Feedback::ImpactWeight::medium), haptics.medium)
            .sensoryFeedback(Feedback::impact(Feedback::ImpactWeight::heavy), haptics.heavy);
    };
}

}  // namespace velmarin
