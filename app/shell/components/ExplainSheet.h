#pragma once
// ExplainSheet: the sheet that explains one card in Vietnamese with AI, showing the explanation as it
// is written. It asks the model's ExplainService whether anything can explain the card, then reads
// the service's stream, each element the whole text so far, which replaces what is shown. A message
// in place of the text says why nothing can be shown: the service's reason, an empty answer, or the
// error the stream ended with (describe()). It stores nothing and retries nothing.
// The reading task belongs to the sheet: dismissing it cancels the task, which then touches nothing
// of the sheet again, whatever the stream does later.
// Main actor only.

#include <memory>
#include <optional>
#include <string>

#include "ai/ExplainService.h"
#include "models/Card.h"
#include "runtime/Cancellation.h"
#include "runtime/Task.h"
#include "shell/ScreenLifetime.h"
#include "ui/Views.h"

namespace velmarin {

struct ExplainSheet {
    enum class Phase { loading, streaming, done, failed };

    Card card{};

    struct State : ScreenLifetime {
        std::string text;
        Phase phase = Phase::loading;
        std::optional<std::string> unavailableReason;
    };

    ui::View body(State& s) const;

    // Asks `service` and reads its stream into `s`, stopping at the first await after `cancelled` or
    // after the sheet is gone.
    static runtime::Task<void> run(std::shared_ptr<ExplainService> service, Card card, State* s,
                                   runtime::CancellationToken cancelled);
    // Reads one stream into `s` (run's second half).
    static runtime::Task<void> consume(ExplainStream stream, State* s, runtime::CancellationToken cancelled);
    // The learner's message for the failure a stream ended with.
    static std::string describe(const ExplainFailure& failure);

private:
    ui::View header() const;
    static ui::View explanation(const State& s);
};

}  // namespace velmarin
