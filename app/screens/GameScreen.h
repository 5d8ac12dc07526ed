#pragma once
// gameScreen: what every game screen wears around its content, in one place: the canvas filling the
// screen, the navigation title, the lesson button in the toolbar with the lesson picker sheet, a load at
// each appearance (the best score read first, for a game that keeps one), the game told when the screen
// goes away, and the answers' haptic taps. The content goes in by phase, keyed by `phase` so a new phase
// is a new view, and stands at `alignment` when it does not fill the screen.
//
// The game model answers: lessonNo(), showLessonPicker(), setShowLessonPicker(bool), pickLesson(n) and
// clearLesson() (each a load task, run here on the main actor), load(), disappear(), haptics(), and
// appear() where it has something to reread. A pick that ends after the game is gone starts nothing.
// Main actor only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/AppModel.h"
#include "runtime/Task.h"
#include "screens/LessonPickerSheet.h"
#include "shell/components/GameAnswerFeedback.h"
#include "shell/components/GameLessonButton.h"
#include "shell/design/VLTheme.h"
#include "ui/Views.h"

namespace velmarin {

template <class Game>
ui::View gameScreen(ui::View content, const std::string& phase, const std::shared_ptr<Game>& game, const std::string& title,
                    const std::string& identifier, ui::Alignment alignment = ui::Alignment::center()) {
    using namespace ui;
    const std::string level = environment<AppModel>().selectedLevel();
    return Group({content.id(phase)})
        .frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = alignment})
        .backgroundIgnoringSafeArea(VLColor::canvas)
        .navigationTitle(title)
        .toolbar({View(GameLessonButton{.lessonNo = game->lessonNo(),
                                        .onOpen = [game] { game->setShowLessonPicker(true); },
                                        .onClear = [game] { runtime::spawn(game->clearLesson()); }})})
        .task([game](runtime::CancellationToken) -> runtime::Task<void> {
            auto load = game->load();
            co_await load;
        })
        .onAppear([game] {
            if constexpr (requires { game->appear(); }) game->appear();
        })
        .onDisappear([game] { game->disappear(); })
        .modifier(gameHaptics(game->haptics()))
        .accessibilityIdentifier(identifier)
        .sheet(Binding<bool>{[game] { return game->showLessonPicker(); }, [game](bool on) { game->setShowLessonPicker(on); }},
               game->showLessonPicker()
                   ? View(LessonPickerSheet{.level = level,
                                            .onPick = [weak = std::weak_ptr<Game>(game)](std::int64_t lessonNo, std::vector<Card>) {
                                                if (auto held = weak.lock()) runtime::spawn(held->pickLesson(lessonNo));
                                            }})
                   : EmptyView(),
               LessonPickerSheet::kDetents);
}

}  // namespace velmarin
