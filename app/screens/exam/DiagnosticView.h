#pragma once
// DiagnosticView: the root-bottleneck diagnostic the progress screen pushes: the items loaded once from
// the study server when the screen comes on screen, asked one by one with the shared option row, then a
// result page that scores the run and lists, for every item answered wrongly, its root, the words it
// affects, its explanation and its prescription. Nothing is stored or sent; the run lives as long as
// the screen. The run's rules are DiagnosticRun's (core). Main actor only.

#include <cstdint>
#include <optional>

#include "exam/DiagnosticRun.h"
#include "shell/ScreenLifetime.h"
#include "shell/components/OMROptionRow.h"
#include "ui/Views.h"

namespace velmarin {

class AppModel;

struct DiagnosticView {
    struct State : ScreenLifetime {
        DiagnosticRun diagnosis;
        bool loading = true;  // from the start, so the first frame shows progress
        bool failed = false;
        std::uint64_t loads = 0;  // loads landed, for whoever waits on one
    };

    ui::View body(State& s) const;

    // Open until the pick, then the right options (text equal to the answer) as right, a wrong pick as
    // wrong, the rest passed over.
    static OMROptionRow::State optionState(const RootBottleneckDTO& item, std::optional<std::size_t> picked, std::size_t option);

private:
    ui::View quizPage(State& s) const;
    ui::View resultPage(State& s) const;
    static void load(State& s, AppModel& app);
};

}  // namespace velmarin
