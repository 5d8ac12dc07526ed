#pragma once
// LessonListView: the lessons of one JLPT level, each opening its LessonWorkspaceView. Fetched each
// time the screen comes into view; an empty answer or any failure shows the 25 placeholder lessons
// instead, so the list is never empty and shows no error. A late answer touches nothing once the
// screen is gone. Rows keep the server's order and duplicates. Main actor only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "api/LessonDTOs.h"
#include "runtime/Task.h"
#include "shell/ScreenLifetime.h"
#include "ui/Views.h"

namespace velmarin {

struct LessonListView {
    std::string level{};

    struct State : ScreenLifetime {
        std::vector<CourseLessonDTO> lessons;
        bool loading = true;
        std::uint64_t loads = 0;  // finished loads
    };

    ui::View body(State& s) const;
};

class AppModel;

// The lessons of a level as the lists show them: the server's answer, or the placeholders when it is
// empty or fails. Shared with the lesson picker.
runtime::Task<std::vector<CourseLessonDTO>> fetchLessons(std::shared_ptr<AppModel> app, std::string level);

// The lesson's number on its square: inverted for a review block. Shared with the lesson picker.
ui::View lessonNumberSquare(const CourseLessonDTO& lesson);

}  // namespace velmarin
