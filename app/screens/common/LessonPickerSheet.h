#pragma once
// LessonPickerSheet: the lessons of a level, in a sheet, through which another screen takes one
// lesson's deck. A tap loads the lesson's deck hydrated from the vault (AppModel::lessonDeck): a deck
// with cards goes to `onPick` once, then the sheet closes; an empty deck (no cards, or a failure)
// raises an alert whose "Thử lại" loads the same lesson again. One pick at a time: every row is
// disabled, and the picked one shows a spinner, while it runs. The list loads like the lesson list
// (placeholders on an empty or failed answer).
//
// A pick outlives the sheet: closed during a pick, the sheet's state is gone and nothing of it is
// touched, but a deck with cards still reaches `onPick`. Main actor only.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "api/LessonDTOs.h"
#include "models/Card.h"
#include "runtime/Task.h"
#include "screens/common/LessonsLoading.h"
#include "ui/Views.h"

namespace velmarin {

class AppModel;

struct LessonPickerSheet {
    std::string level{};
    std::function<void(std::int64_t lessonNo, std::vector<Card> cards)> onPick{};

    struct State : LessonsState {
        std::optional<std::int64_t> picking;
        bool failed = false;
        std::optional<std::int64_t> failedLesson;  // kept until the alert is answered
    };

    // The heights the presenting screen gives the sheet.
    static inline const std::vector<ui::PresentationDetent> kDetents{ui::PresentationDetent::medium,
                                                                      ui::PresentationDetent::large};

    ui::View body(State& s) const;

private:
    void pick(State& s, AppModel& app, std::int64_t lessonNo, std::function<void()> dismiss) const;
    ui::View row(const State& s, const CourseLessonDTO& lesson) const;
};

}  // namespace velmarin
