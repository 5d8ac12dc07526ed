#pragma once
// LessonListView: the lessons of one JLPT level, each opening its LessonWorkspaceView. Fetched each
// time the screen comes into view; an empty answer or any failure shows the 25 placeholder lessons
// instead, so the list is never empty and shows no error. A late answer touches nothing once the
// screen is gone. Rows keep the server's order and duplicates. Main actor only.

#include <string>

#include "screens/common/LessonsLoading.h"
#include "ui/Views.h"

namespace velmarin {

struct LessonListView {
    std::string level{};

    struct State : LessonsState {};

    ui::View body(State& s) const;
};

}  // namespace velmarin
