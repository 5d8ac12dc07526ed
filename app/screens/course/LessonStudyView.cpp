#include "screens/course/LessonStudyView.h"

#include "screens/study/StudyView.h"

namespace velmarin {

ui::View LessonStudyView::body(State& s) const {
    if (!s.store) s.store = store;
    // The session ends where it began: a closed or finished session (the store idle again) leaves this
    // screen for its builder rather than showing the study section's deck picker under its title.
    const bool ended = s.store->phase().kind == StudyStore::Phase::Kind::idle;
    return ui::View(StudyView{.store = s.store.get(), .title = title, .roadmap = roadmap})
        .onChange<bool>(ended, [dismiss = ui::environment().dismiss](const bool&, const bool& now) {
            if (now) dismiss();
        });
}

}  // namespace velmarin
