#pragma once
// gameScreen: what every game screen wears around its content, in one place: the canvas filling the
// screen, the navigation title, the lesson choice (lessonChoice), a load at each appearance (the best
// score read first, for a game that keeps one), the game told when the screen goes away, and the
// answers' haptic taps. The content goes in by phase, keyed by `phase` so a new phase is a new view,
// and stands at `alignment` when it does not fill the screen.
//
// The game model answers: lessonNo(), showLessonPicker(), setShowLessonPicker(bool), pickLesson(n) and
// clearLesson() (each a load task), load(), disappear(), haptics(), and appear() where it has something
// to reread. Every load runs through the screen's lifetime (`screen`, the state the game lives in) and
// holds the game while it waits; a pick that ends after the screen is gone starts nothing.
// Main actor only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "appmodel/AppModel.h"
#include "runtime/Task.h"
#include "shell/ScreenLifetime.h"
#include "screens/games/GameAnswerFeedback.h"
#include "shell/design/VLTheme.h"
#include "ui/Views.h"

namespace velmarin {

// The lesson button in the toolbar ("Bài", "Bài <n>" while lesson n is picked, with the button back to
// the whole level beside it) and the lesson picker sheet it opens over `level`'s lessons, as the games
// and the handwriting screen choose their material. The screen owns the picked lesson and the sheet's
// flag and reloads its material in `onPick` and `onClear`; the deck the sheet loaded is not handed on,
// since the screens load their material again themselves. `onPick` may be called after the screen is
// gone (a pick outlives its sheet): pass it through the screen's `guarded`.
struct LessonChoice {
    std::string level{};
    std::optional<std::int64_t> lessonNo{};
    ui::Binding<bool> isPresented{};
    std::function<void(std::int64_t lessonNo)> onPick{};
    std::function<void()> onClear{};
};
ui::View lessonChoice(ui::View screen, LessonChoice choice);

template <class Game>
ui::View gameScreen(const ScreenLifetime& screen, ui::View content, const std::string& phase, const std::shared_ptr<Game>& game,
                    const std::string& title, const std::string& identifier, ui::Alignment alignment = ui::Alignment::center()) {
    using namespace ui;
    const std::weak_ptr<Game> weak = game;
    View framed = Group({content.id(phase)})
                      .frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = alignment})
                      .backgroundIgnoringSafeArea(VLColor::canvas)
                      .navigationTitle(title);
    return lessonChoice(std::move(framed),
                        {.level = environment<AppModel>().selectedLevel(),
                         .lessonNo = game->lessonNo(),
                         .isPresented = {[game] { return game->showLessonPicker(); }, [game](bool on) { game->setShowLessonPicker(on); }},
                         .onPick = screen.guarded([&screen, weak](std::int64_t lessonNo) {
                             if (auto held = weak.lock()) screen.run(held, held->pickLesson(lessonNo), [] {});
                         }),
                         .onClear = [&screen, game] { screen.run(game, game->clearLesson(), [] {}); }})
        .task([&screen, game](runtime::CancellationToken token) { return screen.awaitable(game, game->load(), [] {}, token); })
        .onAppear([game] {
            if constexpr (requires { game->appear(); }) game->appear();
        })
        .onDisappear([game] { game->disappear(); })
        .modifier(gameHaptics(game->haptics()))
        .accessibilityIdentifier(identifier);
}

}  // namespace velmarin
