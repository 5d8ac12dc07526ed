/*
 * Builds the toolbar's lesson control from an optional lesson number and two callbacks, which it
 * only forwards.
 */
#include "screens/games/GameLessonButton.h"

#include "shell/design/VLTheme.h"

namespace velmarin {

using namespace ui;

std::string GameLessonButton::title(std::optional<std::int64_t> lessonNo) {
    // Example: lesson 3 gives "Bài 3", and no lesson gives "Bài".
    return lessonNo ? "Bài " + std::to_string(*lessonNo) : "Bài";
}

View GameLessonButton::body() const {
    // The clear button is built only while a lesson is chosen, and it stands before the picker
    // button.
    return HStack({.spacing = VLSpacing::xs}, {
        When(lessonNo.has_value(), Button(Image("xmark.circle.fill").foregroundStyle(VLColor::inkSubtle), onClear)
                                       .buttonStyle(BuiltinButtonStyle::plain)
                                       .accessibilityLabel("Về deck cả level")
                                       .accessibilityIdentifier("game-lesson-clear")),
        Button(Text(title(lessonNo)).font(VLType::captionSemibold).lineLimit(1), onOpen)
            .accessibilityIdentifier("game-lesson-picker"),
    });
}

}  // namespace velmarin
