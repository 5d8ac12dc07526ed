#pragma once
// RootView: the content of every window. Until someone is signed in it shows the sign-in screen;
// then the fifteen sections: a tab bar with a status line over it on compact width
// (or no size class), a sidebar beside the detail on regular width, one set of sections drawn either
// way, so every visited section keeps its screen across switching sections and layouts. It owns the
// selected section and the one study session of the study section, which survives switching sections
// and layouts (and a sign-out) and ends when another account signs in (StudyStore::setAccount).
// It also carries the window's reactions: to its scene phase (active with a user: drain the widget
// ratings, then sync; background: flush the sync; a sign-in drains in the model), and the handlers of
// opened URLs, continued user activities and card-notification taps, which act while the sign-in
// screen is shown as well. It hears the first from the environment's SceneEvents and the taps on the
// environment's NotificationCenter (either absent: none heard).
// Thread safety: main actor only.

#include <cstdint>
#include <functional>
#include <memory>

#include "shell/ScreenLifetime.h"
#include "shell/flow/AppSection.h"
#include "stores/StudyStore.h"
#include "ui/Views.h"

namespace velmarin {

namespace platform {
class NotificationCenter;
}

class AppModel;
class SceneEvents;

struct RootView {
    // The screen a section shows, from the section table above the shell (the shell includes no
    // screen): `sectionScreen`. None: every section shows its placeholder.
    std::function<ui::View(AppSection, StudyStore&)> screens{};

    struct State : ScreenLifetime {
        AppSection selection = AppSection::study;
        std::unique_ptr<StudyStore> studyStore = std::make_unique<StudyStore>();
        // What the state listens to, left when it goes; the environment keeps both longer.
        SceneEvents* sceneEvents = nullptr;
        platform::NotificationCenter* notices = nullptr;
        std::uint64_t tapObserver = 0;
        ~State();
    };

    ui::View body(State& s) const;

    // The card-notification tap: selects study and, for a card in the due queue, starts a one-card
    // flashcard session of it on the study store.
    static void handleCardTap(State& s, AppModel& app, const nlohmann::json& userInfo);

private:
    ui::View content(State& s, AppModel& app) const;
    ui::View sidebarRows(State& s) const;
    ui::View statusAccessory(State& s, AppModel& app) const;
    ui::View detail(State& s, AppSection section) const;
};

}  // namespace velmarin
