#pragma once
// ReviewReminder: the badge (the number of cards in the due queue) and the one daily review reminder,
// a repeating notification at 19:00 local time that tells how many cards wait, over the notification
// centre and the defaults store it is given (the program's: its local centre and the standard store).
// The learner's switch is "velmarin_daily_reminder" in that store: true unless a Boolean false is stored.
//
// update(due), in this order: the badge becomes `due` (a failure is dropped); switched off, the pending
// reminder is removed and nothing more; not fully authorised (provisional and ephemeral are not), the
// pending reminder stays as it is; else the pending reminder is removed and, for a due count of 1 or
// more, added again with the count (a failure is dropped).
// Overlapping updates of one reminder run one at a time, the latest winning: an update overtaken by a
// later one stops before its next step, so the reminder never keeps an older count than the last update's.
// The program makes one (the composition root), held in a shared_ptr: an update holds it until it ends.
// Thread safety: isEnabled/setEnabled on any thread; update is a main-actor task whose work runs on
// the background pool.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "runtime/Task.h"
#include "system/DefaultsStore.h"
#include "system/notifications/UserNotification.h"
#include "system/notifications/UserNotificationCenter.h"

namespace velmarin {

class ReviewReminder : public std::enable_shared_from_this<ReviewReminder> {
public:
    static constexpr const char* requestId = "daily-review-reminder";
    static constexpr const char* key = "velmarin_daily_reminder";
    static constexpr const char* title = "Đến giờ ôn tập";

    ReviewReminder(std::shared_ptr<platform::UserNotificationCenter> center, std::shared_ptr<platform::DefaultsStore> defaults);
    ReviewReminder(const ReviewReminder&) = delete;
    ReviewReminder& operator=(const ReviewReminder&) = delete;

    bool isEnabled() const;
    void setEnabled(bool enabled);

    // The reminder request for a due count (title, body, badge, sound, 19:00 daily).
    static platform::NotificationRequest request(std::int64_t due);

    runtime::Task<void> update(std::int64_t due);

private:
    static runtime::Task<void> updating(std::shared_ptr<ReviewReminder> self, std::int64_t due);
    void updateNow(std::int64_t due, std::uint64_t generation);

    // Constant after construction.
    const std::shared_ptr<platform::UserNotificationCenter> center_;
    const std::shared_ptr<platform::DefaultsStore> defaults_;

    std::atomic<std::uint64_t> latestUpdate_{0};
    std::mutex updating_;  // held by one update's steps at a time
};

}  // namespace velmarin
