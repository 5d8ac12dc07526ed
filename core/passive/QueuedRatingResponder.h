#pragma once
// QueuedRatingResponder: answers the notifications shown while the application is closed (the
// reminder delivery). A card's "Quên" or "Nhớ" becomes a rating in the widget-rating queue (again or
// good, at the response's moment, for the account of the passive snapshot), which the application
// applies when it next drains the queue, as it does a widget's; the card's other notifications are
// removed by the running application's notifier's own routine (PassiveNotifier::answered). A tap on a card or on the daily reminder
// opens the application (`openApplication`); closing one does nothing.
// Thread safety: the centre's delegate calls, from any thread; `openApplication` runs on the caller's.

#include <functional>

#include "system/notifications/UserNotificationCenter.h"

namespace velmarin {

class QueuedRatingResponder final : public platform::UserNotificationDelegate {
public:
    explicit QueuedRatingResponder(std::function<void()> openApplication) : openApplication_(std::move(openApplication)) {}

    platform::PresentationOptions willPresent(const platform::NotificationRequest& request) override;
    void didReceive(platform::UserNotificationCenter& center, const platform::NotificationResponse& response) override;

private:
    const std::function<void()> openApplication_;
};

}  // namespace velmarin
