#pragma once
// LessonButton: the lesson button that the games and the handwriting screen put on their toolbar.
// "Bài", or "Bài <n>" while lesson n is picked (identifier "game-lesson-picker"), opens
// LessonPickerSheet for the screen's level; while a lesson is picked, an "xmark.circle.fill" button
// labelled "Về deck cả level" goes back to the whole level. The screen owns the picked lesson and the
// sheet's flag and reloads its material in `onPick` and `onClear`; the deck the sheet loaded is not
// handed on, since the screens load their material again themselves.
//
// `onPick` may run after the screen is gone (a pick outlives its sheet): capture the screen's model
// weakly. Main actor only.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "ui/Views.h"

namespace velmarin {

struct LessonButton {
    std::string level{};
    std::optional<std::int64_t> lessonNo{};
    ui::Binding<bool> isPresented{};
    std::function<void(std::int64_t lessonNo)> onPick{};
    std::function<void()> onClear{};

    // The toolbar item alone, for a screen that has other items.
    ui::View item() const;
    // The screen with the toolbar item and the sheet: `content.modifier(LessonButton{…})`.
    ui::View operator()(const ui::View& content) const;
};

}  // namespace velmarin
