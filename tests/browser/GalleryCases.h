#pragma once
// The gallery's layout cases: one page each for the rules the page must keep as the platform's views
// do — a centred stack with a maximum width, tab views of 3, 5, 6 and 15 tabs, form rows with section
// headers, sheets with and without interactive dismissal, the flow layout's worked example, a card
// that a key swaps for the next before the host answers, and the widths a capped card and a row's
// flexible tiles take. The browser tests measure them. Beside them,
// the lesson pieces over N5 lesson 1 as the local study server holds it: the focus player, the
// vocabulary rows and the quiz. Main actor only.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "ui/Views.h"

namespace velmarin {

struct LayoutCase {
    std::string name{};            // "stack", "tabs-<n>", "form", "sheets", "flow", "focus", "vocab", "quiz", "stage", "widths"
    std::function<void()> exit{};  // back to the design-system page

    struct State {
        bool error = false;
        std::string email;
        int tab = 0;
        bool plainSheet = false, lockedSheet = false;
        int dismissed = 0;
        bool reminder = true;
        std::string language = "vi";
        std::optional<std::size_t> expandedWord;
        int staged = 1;
    };
    ui::View body(State& s) const;

private:
    ui::View stack(State& s) const;
    ui::View tabs(State& s, int count) const;
    ui::View form(State& s) const;
    ui::View sheets(State& s) const;
    ui::View flow() const;
    ui::View focus() const;
    ui::View vocab(State& s) const;
    ui::View quiz() const;
    ui::View stage(State& s) const;
    ui::View widths() const;
    ui::View exitButton() const;
};

}  // namespace velmarin
