#pragma once
// SessionSummaryView: what the study screen shows when its store's session is over: a stamp, the
// session's figures (cards done, minutes, accuracy), the distribution of the grades given, and two ways
// on: "Tiếp tục bộ thẻ mới" loads the selected level's deck again and starts a flashcard session on the
// same store; "Về trang chủ" resets the store, back to the deck picker.
// The continue flow's load outlives this view. It starts the store only if the summary is still on
// screen when the deck arrives: pressing continue again meanwhile does nothing, and "Về trang chủ"
// pressed meanwhile wins.
// Main actor only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "models/Rating.h"
#include "stores/StudyStore.h"
#include "ui/Views.h"
#include "shell/ScreenLifetime.h"

namespace velmarin {

class AppModel;

struct SessionSummaryView {
    StudyStore* store = nullptr;  // the study screen's

    struct State : ScreenLifetime {
        bool continuing = false;  // the continue flow's deck is loading
    };

    ui::View body(State& s) const;

    // The grades other than "again", in whole percent of all grades, halves away from zero; 0 without grades.
    static int accuracy(const std::vector<Rating>& ratings);
    // "<accuracy>%", or "—" when no grade was given.
    static std::string accuracyLabel(const std::vector<Rating>& ratings);

private:
    static ui::View stamp();
    static ui::View stat(const std::string& value, const std::string& caption);
    ui::View distribution() const;
    void continueWithNewDeck(State& s, AppModel& app) const;
};

}  // namespace velmarin
