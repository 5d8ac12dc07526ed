#pragma once
// RatingBar: the four grade buttons under a revealed card, "Quên", "Khó", "Nhớ", "Dễ" left to right,
// each with a second line: the interval the caller computed for that grade, else the grade's digit.
// The digits 1 to 4 press the buttons. A press plays a light tick and hands the grade to onRate; the
// bar changes no study state and never disables itself: the caller decides what follows.
// Two layouts: a compact strip of text buttons between hairlines, or a caption over four tinted glass
// buttons (the default).
// Main actor only.

#include <functional>
#include <map>
#include <string>

#include "models/Rating.h"
#include "ui/Views.h"

namespace velmarin {

// The colour of a grade wherever grades are drawn: the bar's buttons, the session summary's bar.
const ui::Color& ratingColor(Rating rating);

struct RatingBar {
    std::map<Rating, std::string> previews{};
    bool compact = false;
    std::function<void(Rating)> onRate{};

    struct State {
        int ratingTick = 0;  // counts presses; its change plays the tick
    };

    ui::View body(State& s) const;

    // What a grade's button shows under its title.
    static std::string secondLine(const std::map<Rating, std::string>& previews, Rating rating);

private:
    ui::View compactRow(State& s) const;
    ui::View glassRow(State& s) const;
    ui::View withKeyAndTick(ui::View button, Rating rating, const State& s) const;
    std::function<void()> press(State& s, Rating rating) const;
};

}  // namespace velmarin
