#pragma once
// LessonsLoading: what the lists of a level's lessons share (the course's lesson list, the lesson
// picker that other screens present): the state a list holds of the lessons, the load that fills it
// (the server's answer, or the placeholders when it is empty or fails; the state is touched by the
// landing alone, while the screen lives), and the lesson's number square. Main actor only.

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

// The `.task` that loads a level's lessons into `s` as the lists show them: the server's answer, or
// the placeholders when it is empty or fails. Shared by the lesson list and picker.
std::function<runtime::Task<void>(runtime::CancellationToken)> lessonsLoading(std::shared_ptr<AppModel> app,
                                                                             LessonsState& s, std::string level);

// The lesson's number on its square: inverted for a review block. Shared by the lesson list and picker.
ui::View lessonNumberSquare(const CourseLessonDTO& lesson);

}  // namespace velmarin
