#pragma once
// LessonListView: the lessons of one JLPT level, each opening its LessonWorkspaceView. Fetched each
// time the screen comes into view, also back from a lesson (the lesson's disappearance counts a visit,
// which starts the load again); an empty answer or any failure shows the 25 placeholder lessons
// instead, so the list is never empty and shows no error. A late answer touches nothing once the
// screen is gone. Rows keep the server's order and duplicates. Main actor only.

#include <cstdint>
#include <string>

#include "screens/common/LessonsLoading.h"
#include "ui/Views.h"

namespace velmarin {

struct LessonListView {
    std::string level{};

    struct State : LessonsState {
        std::uint64_t visits = 0;  // returns from a lesson: each one loads again
    };

    ui::View body(State& s) const;

    // The lessons of `level`: what the study screens' "Lộ trình" chip shows.
    static ui::View roadmap(const std::string& level);
};

}  // namespace velmarin
