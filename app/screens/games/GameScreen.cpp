/*
 * Attaches the lesson button and its picker sheet to a screen. The button sets the sheet's
 * binding, and the sheet reports back the lesson number that was picked.
 */
#include "screens/games/GameScreen.h"

#include "screens/common/LessonPickerSheet.h"
#include "screens/games/GameLessonButton.h"

namespace velmarin {

using namespace ui;

View lessonChoice(View screen, LessonChoice choice) {
    const Binding<bool> presented = choice.isPresented;
    // An empty binding counts as not shown, and the sheet's content is built only while it is
    // shown.
    const bool shown = presented && presented.get();
    std::function<void(std::int64_t)> picked = std::move(choice.onPick);
    return screen
        .toolbar({View(GameLessonButton{.lessonNo = choice.lessonNo,
                                        .onOpen = [presented] { presented.set(true); },
                                        .onClear = std::move(choice.onClear)})})
        .sheet(presented,
               shown ? View(LessonPickerSheet{.level = choice.level,
                                              .onPick = [picked](std::int64_t lessonNo, std::vector<Card>) {
                                                  // The sheet's deck is dropped and only the number
                                                  // reaches onPick, which may itself be empty.
                                                  if (picked) picked(lessonNo);
                                              }})
                     : EmptyView(),
               LessonPickerSheet::kDetents);
}

}  // namespace velmarin
