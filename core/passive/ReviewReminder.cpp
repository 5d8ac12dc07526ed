#include "passive/ReviewReminder.h"

#include <atomic>
#include <mutex>

#include "system/DefaultsStore.h"
#include "system/notifications/UserNotificationCenter.h"

namespace velmarin::ReviewReminder {

namespace {

std::atomic<std::uint64_t> latestUpdate{0};
std::mutex updating;  // held by one update's steps at a time

void updateNow(platform::UserNotificationCenter& center, std::int64_t due, std::uint64_t generation) {
    std::lock_guard lock(updating);
    const auto overtaken = [generation] { return generation != latestUpdate.load(); };
    if (overtaken()) return;
    (void)center.setBadge(due);  // the badge is best effort: the platform may refuse it
    if (!isEnabled()) {
        center.removePending({requestId});
        return;
    }
    if (center.authorizationStatus() != platform::AuthorizationStatus::authorized || overtaken()) return;
    center.removePending({requestId});
    if (due >= 1) (void)center.add(request(due));  // refused: no reminder until the next update
}

}  // namespace

bool isEnabled() {
    auto stored = platform::DefaultsStore::standard()->value(key);
    return !stored || !stored->is_boolean() || stored->get<bool>();
}

void setEnabled(bool enabled) { platform::DefaultsStore::standard()->setBoolean(key, enabled); }

platform::NotificationRequest request(std::int64_t due) {
    platform::NotificationRequest reminder;
    reminder.identifier = requestId;
    reminder.content.title = title;
    reminder.content.body = std::to_string(due) + " thẻ đang chờ — vài phút mỗi ngày giữ nhịp nhớ.";
    reminder.content.sound = true;
    reminder.content.badge = due;
    reminder.content.userInfo = nullptr;
    reminder.trigger.hour = 19;
    reminder.trigger.minute = 0;
    reminder.trigger.repeats = true;
    return reminder;
}

runtime::Task<void> update(std::int64_t due) {
    const std::uint64_t generation = ++latestUpdate;
    auto work = runtime::onBackground([center = platform::UserNotificationCenter::current(), due, generation] {
        updateNow(*center, due, generation);
    });
    co_await work;
}

}  // namespace velmarin::ReviewReminder
