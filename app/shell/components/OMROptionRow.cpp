/*
 * Draws one multiple-choice option as a lettered button whose colours and mark come from a look
 * per state, and provides the helpers that turn a pick into states. lookOf() groups the six states
 * into four looks: neutral and missed share the quiet look, correct and pickedRight share the
 * matcha look with a check, and marked and pickedWrong each have their own. answeredOptionState()
 * decides by position. isRevealed() decides which rows report as not enabled, and body() applies
 * that with tighter spacing and padding where the height is compact.
 */
#include "shell/components/OMROptionRow.h"

#include "shell/design/VLTheme.h"

namespace velmarin {

namespace {
struct OptionLook {
    ui::Color letter, bubble, background, outline;
    const char* mark;  // a symbol name, or null
    ui::Color markColor;
};

OptionLook lookOf(OMROptionRow::State state) {
    using State = OMROptionRow::State;
    const OptionLook quiet{VLColor::ink, VLColor::inkSubtle.opacity(0.25), VLColor::surface, VLColor::inkSubtle.opacity(0.2),
                     nullptr, {}};
    const OptionLook right{ui::Color::white(), VLColor::matcha, VLColor::matcha.opacity(0.18), VLColor::matcha,
                     "checkmark.circle.fill", VLColor::matcha};
    switch (state) {
        case State::neutral: case State::missed: return quiet;
        case State::marked:
            return {ui::Color::white(), VLColor::navy, VLColor::action.opacity(0.14), VLColor::action, nullptr, {}};
        case State::correct: case State::pickedRight: return right;
        case State::pickedWrong:
            return {ui::Color::white(), VLColor::seal, VLColor::seal.opacity(0.14), VLColor::seal, "xmark.circle.fill",
                    VLColor::seal};
    }
    // Reached only by a value outside the named cases.
    return quiet;
}
}  // namespace

std::string OMROptionRow::letter(int index) {
    // Example: 0 gives "A" and 25 gives "Z"; -1 or 26 give "?".
    if (index < 0 || index >= 26) return "?";
    return std::string(1, static_cast<char>('A' + index));
}

OMROptionRow::State answeredOptionState(std::optional<std::int64_t> picked, std::int64_t position, bool right) {
    using State = OMROptionRow::State;
    if (!picked) return State::neutral;
    // Example: picked 2 with position 2 and right false gives pickedWrong; position 0 with right
    // true gives correct; any other wrong option gives missed.
    const bool chosen = position == *picked;
    if (right) return chosen ? State::pickedRight : State::correct;
    return chosen ? State::pickedWrong : State::missed;
}

// Only neutral and marked still take an answer; the four outcome states count as revealed.
bool OMROptionRow::isRevealed(State state) { return state != State::neutral && state != State::marked; }

ui::View OMROptionRow::body() const {
    using namespace ui;
    const OptionLook look = lookOf(state);
    // Where the height is compact, spacing narrows to xs, padding to sm and the option text from
    // 18 to 15 points.
    return Button(HStack({.alignment = VAlign::center, .spacing = VLSpacing::md},
                         {
                             Text(letter(index))
                                 .font(VLType::body.weight(Weight::bold))
                                 .foregroundStyle(look.letter)
                                 .frame(32, 32)
                                 .background(Fill(Circle(), look.bubble)),
                             // Where the window is short the options stand in a narrow column, four
                             // high, with no height to spare: a conjugation of nine characters keeps
                             // to one line there.
                             Text(text)
                                 .font(Font::system(18, std::nullopt, FontDesign::serif))
                                 .compactHeight({.fontSize = 15})
                                 .foregroundStyle(VLColor::ink)
                                 .multilineTextAlignment(TextAlignment::leading),
                             Spacer(),
                             When(look.mark != nullptr, Image(look.mark ? look.mark : "").foregroundStyle(look.markColor)),
                         })
                      .compactHeight({.spacing = VLSpacing::xs})
                      .padding(16)
                      .compactHeight({.padding = VLSpacing::sm})
                      .background(Fill(RoundedRectangle(VLRadius::control), look.background))
                      .overlay(StrokeBorder(RoundedRectangle(VLRadius::control), look.outline, 1)),
                  action)
        .buttonStyle(VLTactileButtonStyle{})
        // Not disabled: a learner answering by keyboard keeps the focus on the option just picked.
        .accessibilityAddTraits(isRevealed(state) ? ui::AccessibilityTraits::notEnabled : ui::AccessibilityTraits::none)
        .accessibilityIdentifier("omr-option-" + std::to_string(index));
}

}  // namespace velmarin
