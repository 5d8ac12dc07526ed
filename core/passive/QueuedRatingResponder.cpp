/*
 * Answers notification responses received while the application is closed: a default tap opens the
 * application, and an answer on a card becomes a queued rating that the application applies at its
 * next drain.
 */
#include "passive/QueuedRatingResponder.h"

#include "models/Rating.h"
#include "passive/PassiveNotifier.h"
#include "passive/PassiveSnapshot.h"
#include "passive/WidgetReviewQueue.h"
#include "system/Log.h"

namespace velmarin {

platform::PresentationOptions QueuedRatingResponder::willPresent(const platform::NotificationRequest&) {
    // Delivered notifications are shown in full, but this responder leaves the badge alone.
    return {.banner = true, .list = true, .sound = true, .badge = false};
}

void QueuedRatingResponder::didReceive(platform::UserNotificationCenter& center, const platform::NotificationResponse& response) {
    const std::string& action = response.actionIdentifier;
    if (action == platform::kDefaultActionIdentifier) {
        if (openApplication_) openApplication_();
        return;
    }
    // Closing a card, another request or odd user info: nothing to queue.
    const std::optional<std::string> answered = PassiveNotifier::answered(center, response);
    if (!answered) return;
    const std::string& itemKey = *answered;

    // Any action other than actionGood, whatever its identifier, is stored as again.
    const Rating rating = action == PassiveNotifier::actionGood ? Rating::good : Rating::again;
    WidgetReviewQueue::append({.itemKey = itemKey,
                               .rating = static_cast<std::int64_t>(rating),
                               .at = response.date,
                               .account = PassiveSnapshot::readContents().account});
    platform::Log::info("passive", "a rating of " + itemKey + " given while Velmarin was closed waits in the widget queue");
}

}  // namespace velmarin
