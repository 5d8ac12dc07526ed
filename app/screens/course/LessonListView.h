#pragma once
// LessonListView: the lessons of one JLPT level, each opening its LessonWorkspaceView. Fetched each
// time the screen comes into view; an empty answer or any failure shows the 25 placeholder lessons
// instead, so the list is never empty and shows no error. A late answer touches nothing once the
// screen is gone. Rows keep the server's order and duplicates. Main actor only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "api/LessonDTOs.h"
#include "runtime/Task.h"
#include "shell/ScreenLifetime.h"
#include "ui/Views.h"

namespace velmarin {

class AppModel;

// What a screen listing a level's lessons holds of them; the list and the lesson picker derive their
// states from it.
struct LessonsState : ScreenLifetime {
    std::vector<CourseLessonDTO> lessons;
    bool loading = true;
    std::uint64_t loads = 0;  // finished loads
};

struct LessonListView {
    std::string level{};

    struct State : LessonsState {};

    ui::View body(State& s) const;
};

// The `.task` that loads a level's lessons into `s` as the lists show them: the server's answer, or
// the placeholders when it is empty or fails. Shared with the lesson picker.
std::function<runtime::Task<void>(runtime::CancellationToken)> lessonsLoading(std::shared_ptr<AppModel> app,
                                                                             LessonsState& s, std::string level);

// The lesson's number on its square: inverted for a review block. Shared with the lesson picker.
ui::View lessonNumberSquare(const CourseLessonDTO& lesson);

}  // namespace velmarin
