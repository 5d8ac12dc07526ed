#pragma once
// PronunciationView: the pronunciation section ("Phát âm"): the category chips, the row of the bank's
// items (hidden while the learner types an own text) and the one practice card for the current target.
// The card sits in the same place whatever is chosen, so its recogniser and last score survive every
// choice. What is chosen, and what the card is given, is a PronunciationSelection in the screen's
// state; nothing is stored. Main actor only.

#include "pronunciation/PronunciationSelection.h"
#include "shell/ScreenLifetime.h"
#include "ui/Views.h"

namespace velmarin {

struct PronunciationView {
    struct State : ScreenLifetime {
        PronunciationSelection selection;
    };

    ui::View body(State& s) const;

private:
    static ui::View categoryChips(PronunciationSelection& selection);
    static ui::View itemRow(PronunciationSelection& selection);
    static ui::View practiceCard(PronunciationSelection& selection);
};

}  // namespace velmarin
