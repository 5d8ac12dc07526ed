/*
 * Keeps the application badge and the single daily reminder in step with the due count. Each
 * update numbers itself before its work moves to the background pool, and that work runs under a
 * mutex, dropping out whenever a later update has been numbered, so the newest count is the one
 * applied.
 */
#include "passive/ReviewReminder.h"

namespace velmarin {

ReviewReminder::ReviewReminder(std::shared_ptr<platform::UserNotificationCenter> center,
                               std::shared_ptr<platform::DefaultsStore> defaults)
    : center_(std::move(center)), defaults_(std::move(defaults)) {}

bool ReviewReminder::isEnabled() const {
    auto stored = defaults_->value(key);
    // No stored value, or any non-Boolean one, counts as switched on.
    return !stored || !stored->is_boolean() || stored->get<bool>();
}

void ReviewReminder::setEnabled(bool enabled) { defaults_->setBoolean(key, enabled); }

platform::NotificationRequest ReviewReminder::request(std::int64_t due) {
    platform::NotificationRequest reminder;
    reminder.identifier = requestId;
    reminder.content.title = title;
    reminder.content.body = std::to_string(due) + " thẻ đang chờ — vài phút mỗi ngày giữ nhịp nhớ.";
    reminder.content.sound = true;
    // The notification carries the count, so its delivery also sets the badge.
    reminder.content.badge = due;
    reminder.content.userInfo = nullptr;
    reminder.trigger.hour = 19;
    reminder.trigger.minute = 0;
    reminder.trigger.repeats = true;
    return reminder;
}

void ReviewReminder::updateNow(std::int64_t due, std::uint64_t generation) {
    std::lock_guard lock(updating_);
    // Checked again just before the reminder is replaced, so an update overtaken while it waited
    // on the platform does not overwrite a newer count.
    const auto overtaken = [this, generation] { return generation != latestUpdate_.load(); };
    if (overtaken()) return;
    (void)center_->setBadge(due);  // the badge is best effort: the platform may refuse it
    if (!isEnabled()) {
        center_->removePending({requestId});
        return;
    }
    if (center_->authorizationStatus() != platform::AuthorizationStatus::authorized || overtaken()) return;
    center_->removePending({requestId});
    // A due count of 0 only removes the reminder.
    if (due >= 1) (void)center_->add(request(due));  // refused: no reminder until the next update
}

// shared_from_this keeps the object alive until the background work ends; it requires the object
// to be owned by a shared_ptr.
runtime::Task<void> ReviewReminder::update(std::int64_t due) { return updating(shared_from_this(), due); }

runtime::Task<void> ReviewReminder::updating(std::shared_ptr<ReviewReminder> self, std::int64_t due) {
    // Numbered on the calling actor before the job starts, so call order, not the order in which
    // jobs reach the mutex, decides which update wins.
    const std::uint64_t generation = ++self->latestUpdate_;
    auto work = runtime::onBackground([self, due, generation] { self->updateNow(due, generation); });
    co_await work;
}

}  // namespace velmarin
