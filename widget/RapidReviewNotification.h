#pragma once
// RapidReviewNotification: the desktop's closest thing to the lock-screen panel of the rapid-review
// live activity: one resident notification per running activity with the panel's texts — the deck
// title with "⏸" while paused as its title; the expression and the counter, the reading when it
// differs from the expression, and the meaning as its body. Each change of the activity replaces the
// notification in place; when the activity ends the notification is closed. A click on it opens
// "velmarin://rapid" through `opener`.
// Activities of other types, and ones that do not decode, get no notification.
// Thread safety: show() from one thread at a time (the activity watcher's); the presenter's events
// arrive on its own thread.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "passive/RapidReviewAttributes.h"
#include "system/activities/ActivityCenter.h"
#include "system/notifications/NotificationPresenter.h"

namespace velmarin {

class RapidReviewNotification {
public:
    using Opener = std::function<void(const std::string& url)>;

    RapidReviewNotification(std::shared_ptr<platform::NotificationPresenter> presenter, Opener opener);
    ~RapidReviewNotification();
    RapidReviewNotification(const RapidReviewNotification&) = delete;
    RapidReviewNotification& operator=(const RapidReviewNotification&) = delete;

    // The running activities, as the watcher lists them.
    void show(const std::vector<platform::LiveActivity>& running);

    // The notification's texts for one state.
    static platform::NotificationContent content(const RapidReviewAttributes& attributes, const RapidReviewAttributes::ContentState& state);

private:
    const std::shared_ptr<platform::NotificationPresenter> presenter_;
    const Opener opener_;
    std::mutex mutex_;
    std::map<std::string, std::uint32_t> shown_;  // activity id → notification id; guarded by mutex_
    bool failing_ = false;                        // show()'s own
};

}  // namespace velmarin
