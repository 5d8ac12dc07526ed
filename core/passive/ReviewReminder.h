#pragma once
// ReviewReminder: the badge (the number of cards in the due queue) and the one daily review reminder,
// a repeating notification at 19:00 local time that tells how many cards wait. The learner's switch is
// "velmarin_daily_reminder" in the standard defaults store: true unless a Boolean false is stored.
//
// update(due), in this order: the badge becomes `due` (a failure is dropped); switched off, the pending
// reminder is removed and nothing more; not fully authorised (provisional and ephemeral are not), the
// pending reminder stays as it is; else the pending reminder is removed and, for a due count of 1 or
// more, added again with the count (a failure is dropped).
// Overlapping updates run one at a time, the latest winning: an update overtaken by a later one stops
// before its next step, so the reminder never keeps an older count than the last update's.
// Thread safety: isEnabled/setEnabled on any thread; update is a main-actor task whose work runs on
// the background pool.

#include <cstdint>
#include <string>

#include "runtime/Task.h"
#include "system/notifications/UserNotification.h"

namespace velmarin::ReviewReminder {

inline constexpr const char* requestId = "daily-review-reminder";
inline constexpr const char* key = "velmarin_daily_reminder";
inline constexpr const char* title = "Đến giờ ôn tập";

bool isEnabled();
void setEnabled(bool enabled);

// The reminder request for a due count (title, body, badge, sound, 19:00 daily).
platform::NotificationRequest request(std::int64_t due);

// Over UserNotificationCenter::current().
runtime::Task<void> update(std::int64_t due);

}  // namespace velmarin::ReviewReminder
