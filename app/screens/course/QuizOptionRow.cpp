/*
 * Draws one quiz option as a tappable row: stateOf turns the pick, this option and the correct
 * index into a State, lookOf turns that State into a fill, a border and an optional trailing
 * symbol, and body lays the text and symbol into a rounded, bordered button that runs `action`.
 * Nothing is kept between drawings; the caller works out the state on each one.
 */
#include "screens/course/QuizOptionRow.h"

#include "shell/design/VLTheme.h"

namespace velmarin {

using namespace ui;

namespace {

// The colours for one State; a null `mark` means the row shows no symbol at all.
struct Look {
    Color fill, border;
    const char* mark;  // a symbol name, or null
    Color markColor;
};

Look lookOf(QuizOptionRow::State state) {
    using State = QuizOptionRow::State;
    // Only the two answered outcomes get colour; `open` and `other` share the plain look, so
    // before and after a pick an uninvolved option looks the same.
    switch (state) {
        case State::correctOption:
            return {VLColor::matcha.opacity(0.15), VLColor::matcha, "checkmark.circle.fill", VLColor::matcha};
        case State::wrongPick: return {VLColor::sakura.opacity(0.15), VLColor::sakura, "xmark.circle.fill", VLColor::sakura};
        case State::open: case State::other: break;
    }
    // The plain look: clear fill, faint border, no mark, and a default mark colour that is never
    // drawn.
    return {Color::clear(), VLColor::inkSubtle.opacity(0.25), nullptr, {}};
}

}  // namespace

QuizOptionRow::State QuizOptionRow::stateOf(std::optional<std::int64_t> picked, std::int64_t option, std::int64_t correct) {
    if (!picked) return State::open;
    // Tested before the pick, so choosing the right option shows correctOption rather than
    // wrongPick. For example, with picked 2 and correct 1, option 1 gives correctOption, option 2
    // gives wrongPick and option 0 gives other.
    if (option == correct) return State::correctOption;
    return option == *picked ? State::wrongPick : State::other;
}

View QuizOptionRow::body() const {
    const Look look = lookOf(state);
    // The text takes all the width the mark leaves. The Image is given an empty name when there is
    // no mark only so the expression is well formed, since the When hides it in that case.
    return Button(HStack({.alignment = VAlign::center}, {
                             Text(text)
                                 .font(VLType::note)
                                 .foregroundStyle(VLColor::ink)
                                 .multilineTextAlignment(TextAlignment::leading)
                                 .frame({.maxWidth = infinity, .alignment = Alignment::leading()}),
                             When(look.mark != nullptr, Image(look.mark ? look.mark : "").foregroundStyle(look.markColor)),
                         })
                      .padding(Edges::horizontal, 16)
                      // A text that wraps keeps off the border; one line stays within the 44 points.
                      .padding(Edges::vertical, VLSpacing::sm)
                      .frame({.minHeight = 44})
                      .background(Fill(RoundedRectangle(VLRadius::control), look.fill))
                      .overlay(StrokeBorder(RoundedRectangle(VLRadius::control), look.border, 1)),
                  action)
        .buttonStyle(VLTactileButtonStyle{});
}

}  // namespace velmarin
