#pragma once
// CourseView: the course section's root, the roadmap of the five JLPT levels. A header card with the
// progress along the levels, then one card per level: the learner's selected level is current, the
// ones before it passed, the ones after it still to come (dimmed, no link). A passed or current card
// opens the lesson list of its own level. It loads and stores nothing; it is redrawn when the selected
// level changes. The level rules live in core (app/Course.h). Main actor only.

#include <string>

#include "appmodel/Course.h"
#include "ui/Views.h"

namespace velmarin {

struct CourseView {
    ui::View body() const;

    static ui::View levelCard(const std::string& level, const std::string& desc, course::LevelState state);
};

}  // namespace velmarin
