#pragma once
// LessonStudyView: the study screen over a session its builder has already started (a lesson's deck,
// the weak words), under the builder's title. It keeps the store it was first shown with for as long
// as it stays on screen: a builder that redraws hands over another started store, which is dropped,
// so the running session is neither replaced nor restarted. Leaving it releases the store; so does
// the session's end (closed, or finished and left), which returns to the builder. The deck picker's
// "Lộ trình" chip shows the lesson list the builder hands over, so this screen includes no screen
// that leads to it.
// Thread safety: main actor only.

#include <functional>
#include <memory>
#include <string>

#include "stores/StudyStore.h"
#include "ui/Views.h"

namespace velmarin {

struct LessonStudyView {
    std::string title{};
    std::shared_ptr<StudyStore> store{};  // started by the builder; taken at the first render only
    std::function<ui::View(const std::string& level)> roadmap{};  // a level's lesson list; none, no chip

    struct State {
        std::shared_ptr<StudyStore> store;
    };

    ui::View body(State& s) const;
};

}  // namespace velmarin
