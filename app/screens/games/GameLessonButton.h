#pragma once
// GameLessonButton: the toolbar item with which a game (and the handwriting screen) chooses its
// material: "Bài" while the whole level plays, "Bài N" while lesson N does (identifier
// "game-lesson-picker"; it opens the screen's lesson picker), and, only while a lesson is chosen, the
// clear button (the symbol "xmark.circle.fill", labelled "Về deck cả level") that goes back to the
// level. The screen owns the choice and the sheet; the button forwards the taps. Main actor only.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "ui/Views.h"

namespace velmarin {

struct GameLessonButton {
    std::optional<std::int64_t> lessonNo{};
    std::function<void()> onOpen{};   // the lesson picker is asked for
    std::function<void()> onClear{};  // back to the whole level

    static std::string title(std::optional<std::int64_t> lessonNo);
    ui::View body() const;
};

}  // namespace velmarin
