/*
 * Shows a StudyView over a store that is kept in state from the first render on.
 */
#include "screens/LessonStudyView.h"

#include "screens/StudyView.h"

namespace velmarin {

ui::View LessonStudyView::body(State& s) const {
    if (!s.store) s.store = store;
    return StudyView{.store = s.store.get(), .title = title};
}

}  // namespace velmarin
