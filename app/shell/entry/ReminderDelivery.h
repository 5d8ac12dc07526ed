#pragma once
// ReminderDelivery: `velmarin deliver`, what the reminder timer (ReminderTimer) starts while Velmarin is
// closed. It stands aside (status 0, nothing shown) when Velmarin runs: its instance answers, or the
// notification store's lock is held. Otherwise it takes that lock and runs the program's own
// notification centre over the stored schedule (notifications.json) on the desktop's notification
// service: what fell due since the last run is delivered by the centre's rule (a repeating request once,
// of the one-off requests missed only the latest), and what falls due while it runs at its moment, with
// the same buttons. The settings come first: with passive learning off no card notification is shown,
// with the daily reminder switched off no reminder (both are removed from the schedule, as Velmarin
// itself would). Responses are QueuedRatingResponder's: a rating waits in the widget queue, a tap opens
// Velmarin. It ends once nothing it showed waits for an answer and nothing falls due within
// `lookahead` (the timer's next start comes first), after `longest` at most, or on SIGTERM (Velmarin
// stopping it at its start); ending, it closes what it left on screen with buttons, as Velmarin does.
// Thread safety: the calling thread becomes the main actor; call it from main, before any thread starts.

#include <chrono>
#include <ostream>

namespace velmarin {

struct DeliveryLimits {
    std::chrono::seconds lookahead{330};
    std::chrono::seconds longest{900};
};

int runReminderDelivery(std::ostream& err, DeliveryLimits limits = {});

}  // namespace velmarin
