#pragma once
// ExamView: the exam section's root. It owns one ExamStore for as long as the screen lives (the
// section keeps it while another section is shown, in both layouts) and shows one view per phase:
// the setup (level, task type, number of questions, mode, start, retake of the wrong-answer book,
// recent results), a spinner while the paper is generated, the taking screen (also the review), the
// result and the failure view. While a paper is taken or reviewed the tab bar stays away.
// Each appearance gives the store its finish handler, takes the application's level while the store
// is being set up (a running, finished or reviewed paper keeps the level its questions came from),
// and loads the level's task types and the history. A submission is recorded once, by the finish
// handler: the wrong-answer book at once, the history on the pool (its file work runs under its lock).
// What the screen shows is worked out in core (exam/ExamFigures.h); this draws and forwards.
// The store's loads run through the screen's lifetime holding the store, so one that ends after the
// screen is gone writes only into the store it held; the history lands only while the screen lives.
// Main actor only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/ScreenLifetime.h"
#include "shell/components/OMROptionRow.h"
#include "stores/ExamResult.h"
#include "stores/ExamStore.h"
#include "ui/Views.h"

namespace velmarin {

class AppModel;

struct ExamView {
    struct State : ScreenLifetime {
        std::shared_ptr<ExamStore> store = std::make_shared<ExamStore>();
        bool showSheet = false;
        bool showOmrScan = false;  // the answer-sheet scan, over a paper being taken
        bool showSubmitConfirm = false;
        std::vector<ExamResult> history;  // newest first, at most 10, of every level
        std::optional<std::int64_t> bestPercent;  // of the store's level
        std::uint64_t refreshes = 0;  // histories landed, for whoever waits on one
    };

    ui::View body(State& s) const;

    // The state of option `option` of the shown question: exam-mode picks are only marked while the
    // paper is taken; otherwise open until answered, then judged (every option judged in review, an
    // unanswered question's too).
    static OMROptionRow::State optionState(ExamStore::Mode mode, ExamStore::Phase::Kind phase,
                                           std::optional<std::int64_t> answer, std::int64_t option,
                                           std::optional<std::size_t> rightOption);
    // A question-sheet cell's circle and number colours.
    static ui::Color cellFill(ExamStore::CellState state);
    static ui::Color cellText(ExamStore::CellState state);

private:
    ui::View setup(State& s, AppModel& app) const;
    ui::View historyRow(const ExamResult& result) const;
    ui::View taskChip(State& s, const std::string& label, std::optional<std::int64_t> count,
                      std::optional<std::string> value) const;
    ui::View taking(State& s) const;
    ui::View header(State& s) const;
    ui::View questionCard(const ExamQuestionDTO& question) const;
    ui::View explanation(const ExamStore& store, const ExamQuestionDTO& question) const;
    ui::View bottomBar(State& s) const;
    ui::View questionSheet(State& s) const;
    ui::View result(State& s) const;
    ui::View failed(State& s, const std::string& message) const;

    static void refreshHistory(State& s, AppModel& app);
    static void wireFinish(State& s, AppModel& app);
};

}  // namespace velmarin
