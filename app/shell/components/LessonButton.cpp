/*
 * Adds the games' shared lesson button to a screen's toolbar and presents the lesson picker in a
 * sheet bound to the screen's flag. The picked lesson number goes to onPick, and the picker's
 * cards are dropped.
 */
#include "shell/components/LessonButton.h"

#include "screens/LessonPickerSheet.h"
#include "shell/components/GameLessonButton.h"

namespace velmarin {

using namespace ui;

// The button itself is the games' own, so the two kinds of screen show and name it alike.
View LessonButton::item() const {
    const Binding<bool> presented = isPresented;
    return View(GameLessonButton{.lessonNo = lessonNo, .onOpen = [presented] { presented.set(true); }, .onClear = onClear});
}

View LessonButton::operator()(const View& content) const {
    View screen = content;
    // The picker is built only while the flag is set; an empty view stands in otherwise.
    const bool shown = isPresented && isPresented.get();
    std::function<void(std::int64_t)> picked = onPick;
    return screen.toolbar({item()})
        .sheet(isPresented,
               shown ? View(LessonPickerSheet{.level = level,
                                              .onPick = [picked](std::int64_t lessonNo, std::vector<Card>) {
                                                  // An unset onPick makes a pick do nothing.
                                                  if (picked) picked(lessonNo);
                                              }})
                     : EmptyView(),
               LessonPickerSheet::kDetents);
}

}  // namespace velmarin
