#pragma once
// OMROptionRow: the one look of a multiple-choice answer: a full-width button with a lettered bubble
// (A for the first option), the option's text and, once the answer is shown, a mark for right or wrong.
// The row draws the state its caller gives and reports taps; rows in the four revealed states take
// no tap but keep the keyboard's focus (not enabled, not disabled). Letters run A to Z; a position outside 0…25 shows "?" rather than a code point past Z.
// Main actor only.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "ui/Views.h"

namespace velmarin {

struct OMROptionRow {
    enum class State { neutral, marked, correct, pickedWrong, pickedRight, missed };

    int index = 0;
    std::string text{};
    State state = State::neutral;
    std::function<void()> action{};

    static std::string letter(int index);
    static bool isRevealed(State state);
    ui::View body() const;
};

// The state of one option of a question answered at most once: open until a pick, then the right
// option shows as right (chosen or not), a wrong pick as wrong, every other option as passed over.
// `picked` is the position chosen, none while open; `right` whether this option is the right one.
OMROptionRow::State answeredOptionState(std::optional<std::int64_t> picked, std::int64_t position, bool right);

}  // namespace velmarin
