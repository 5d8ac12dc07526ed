#pragma once
// ListeningView: the listening section ("Nghe hiểu"): the passages of the learner's level (every level
// when that has none), one list section per question type in the order types first come, each row
// pushing ListeningDetailView. Loads each time it is shown, on coming back from an item and from "Thử lại"; rules and state in
// ListeningList.
// ListeningDetailView: one passage: "Nghe"/"Dừng" reads the script aloud, "Lời thoại" shows it with its
// translation, the options take one final pick (which stops the speech and opens the script), and the
// explanation follows; state in ListeningPractice. Leaving it stops the speech.
// Thread safety: main actor only.

#include <functional>
#include <memory>

#include "api/ReadingDTOs.h"
#include "reading/ListeningList.h"
#include "reading/ListeningPractice.h"
#include "shell/ScreenLifetime.h"
#include "ui/Views.h"

namespace velmarin {

struct ListeningView {
    struct State : ScreenLifetime {
        std::shared_ptr<ListeningList> list;
    };

    ui::View body(State& s) const;

private:
    static ui::View passageRow(const ListeningPassageDTO& passage, std::function<void()> reload);
};

struct ListeningDetailView {
    ListeningPassageDTO passage{};

    struct State : ScreenLifetime {
        std::shared_ptr<ListeningPractice> practice;
    };

    ui::View body(State& s) const;

private:
    static ui::View headerCard(ListeningPractice& practice);
    static ui::View scriptCard(const ListeningPassageDTO& passage);
    static ui::View optionRows(ListeningPractice& practice);
    static ui::View explanationCard(const ListeningPassageDTO& passage);
};

}  // namespace velmarin
