#pragma once
// ReminderDelivery: `velmarin deliver`, what the reminder timer (ReminderTimer) starts while Velmarin is
// closed. It stands aside (status 0, nothing shown) when Velmarin runs (its instance answers, or the
// notification store's lock is held) or another delivery does (its channel answers). Otherwise it
// listens on its channel (reminderDeliveryChannel(), an InstanceChannel answering "handover"), only
// then takes that lock, so that whoever finds the lock held by a delivery can reach it, and runs the
// program's own notification centre over the stored schedule (notifications.json) on the desktop's
// notification service: what fell due since the last run is delivered by the centre's rule (a
// repeating request once, of the one-off requests missed only the latest), and what falls due while it
// runs at its moment, with the same buttons. The settings come first: with passive learning off no card notification is shown,
// with the daily reminder switched off no reminder (both are removed from the schedule, as Velmarin
// itself would). Responses are QueuedRatingResponder's: a rating waits in the widget queue, a tap opens
// Velmarin. What it asked to show counts as shown from that moment; what the desktop did not take
// (no notification service yet) stays due, for the timer's next start. It ends once nothing it showed is
// on screen and nothing falls due within `lookahead` (the timer's next start comes first), after
// `longest` at most, on SIGTERM, or when a starting Velmarin asks it to hand over
// (handOverReminderDelivery); ending, it closes what it left on screen with buttons, as Velmarin does.
// Thread safety: the calling thread becomes the main actor; call it from main, before any thread starts.

#include <chrono>
#include <filesystem>
#include <ostream>

namespace velmarin {

struct DeliveryLimits {
    std::chrono::seconds lookahead{330};
    std::chrono::seconds longest{900};
};

int runReminderDelivery(std::ostream& err, DeliveryLimits limits = {});

// The socket a delivery under way listens on, beside the schedule.
std::filesystem::path reminderDeliveryChannel();
// Asks a delivery under way to hand over; true when one answered: it is ending, closing what it shows,
// and lets go of the schedule's lock within moments (however it was started: the timer or by hand).
bool handOverReminderDelivery();

}  // namespace velmarin
