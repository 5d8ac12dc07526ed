#include "shell/PassiveLearning.h"

#include <string>

#include "system/DefaultsStore.h"
#include "system/Log.h"
#include "system/notifications/UserNotificationCenter.h"

namespace velmarin {

PassiveLearning& PassiveLearning::shared() {
    static PassiveLearning hooks;
    return hooks;
}

namespace ReviewReminder {

bool isEnabled() {
    auto stored = platform::DefaultsStore::standard()->value(key);
    return !stored || !stored->is_boolean() || stored->get<bool>();
}

void setEnabled(bool enabled) { platform::DefaultsStore::standard()->setBoolean(key, enabled); }

runtime::Task<void> update(std::int64_t due) {
    auto hook = PassiveLearning::shared().updateReminder;
    if (!hook) co_return;
    auto work = hook(due);
    co_await work;
}

}  // namespace ReviewReminder

namespace NotificationPermission {

runtime::Task<bool> refreshAuthorization() {
    auto read = runtime::onBackground([center = platform::UserNotificationCenter::current()] {
        return center->authorizationStatus();
    });
    const platform::AuthorizationStatus status = co_await read;
    platform::Log::debug("passive", "notifier: authStatus=" + std::to_string(static_cast<long>(status)));
    co_return status == platform::AuthorizationStatus::authorized;
}

runtime::Task<bool> requestAuthorization() {
    auto request = runtime::onBackground([center = platform::UserNotificationCenter::current()] {
        return center->requestAuthorization({.alert = true, .sound = true, .badge = true});
    });
    auto answer = co_await request;
    if (!answer) {
        platform::Log::debug("passive", "notifier: authorization request failed: " + answer.error().message);
        co_return false;
    }
    co_return *answer;
}

}  // namespace NotificationPermission

}  // namespace velmarin
