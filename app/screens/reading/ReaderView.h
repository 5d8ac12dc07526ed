#pragma once
// ReaderView: the reading section ("Đọc hiểu"): the graded passages with questions of the learner's
// level (every level when that has none), narrowed by a row of genre chips pinned above every state,
// each row pushing PassageView. Loads each time it is shown, on coming back from a passage, from the chips and "Thử lại"; its rules
// and state live in ReadingList.
// PassageView: one passage: its text with speech, translation and the word look-up sheet
// (AnnotatedTextView), its questions answered once each with the answer-sheet rows, and the completion
// banner once all are answered; its state lives in PassageReading and is discarded when it is left.
// Thread safety: main actor only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/ReadingDTOs.h"
#include "reading/PassageReading.h"
#include "reading/ReadingList.h"
#include "shell/ScreenLifetime.h"
#include "ui/Views.h"

namespace velmarin {

class AppModel;

struct ReaderView {
    struct GenreLabel {
        std::optional<std::string> code;  // none: every genre
        std::string label;
    };
    // The chips, in this order, and the names of the genre codes.
    static const std::vector<GenreLabel> genreLabels;
    // The label of the first entry with this code; the code itself when none has it ("Tất cả" never).
    static std::string genreLabel(const std::string& code);

    struct State : ScreenLifetime {
        std::shared_ptr<ReadingList> list;
    };

    ui::View body(State& s) const;

private:
    static ui::View genreChips(State& s, AppModel& app);
    static ui::View passageRow(const ReadingPassageDTO& passage, std::function<void()> reload);
};

struct PassageView {
    ReadingPassageDTO passage{};

    struct State : ScreenLifetime {
        std::shared_ptr<PassageReading> reading;
    };

    ui::View body(State& s) const;

private:
    static ui::View passageCard(PassageReading& reading);
    static ui::View questionCard(PassageReading& reading, const ComprehensionQuestionDTO& q);
    static ui::View summaryBanner(const PassageReading& reading);
};

}  // namespace velmarin
