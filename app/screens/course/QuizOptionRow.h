#pragma once
// QuizOptionRow: one option of a lesson's quiz: the option's text across the row and, once the question
// is answered, a check on the right option and a cross on a wrong pick, each with its own fill and
// border. It is not the exam's lettered answer-sheet row: a lesson's quiz is a check on the spot, drawn
// in the lesson's own quiet type. The row draws the state its caller gives and reports taps; the caller
// disables an answered question's rows.
// Main actor only.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "ui/Views.h"

namespace velmarin {

struct QuizOptionRow {
    enum class State { open, correctOption, wrongPick, other };

    std::string text{};
    State state = State::open;
    std::function<void()> action{};

    // Open until a pick; then the right option shows as right whether chosen or not, a wrong pick as
    // wrong, every other option as other. `picked` is the option chosen, none while open.
    static State stateOf(std::optional<std::int64_t> picked, std::int64_t option, std::int64_t correct);
    ui::View body() const;
};

}  // namespace velmarin
