#pragma once
// PassiveLearning: what the shell asks of passive learning (card notifications, the widget snapshot,
// the daily reminder), through hooks that passive learning fills when it is built. An empty hook
// does nothing, so the shell runs before passive learning exists:
//   start(app)               once the first window is on screen (the manager acts only the first time)
//   appDidEnterBackground()  when the application goes to the background
//   updateReminder(due)      the daily review reminder and the badge, after the reminder switch moves
// Also here: the daily reminder switch ("velmarin_daily_reminder" in the standard defaults store;
// true when nothing or no Boolean is stored) and the notification permission as the settings screen
// checks it (authorised means exactly authorised: a provisional or ephemeral grant is not).
// Thread safety: main actor only.

#include <cstdint>
#include <functional>
#include <memory>

#include "runtime/Task.h"

namespace velmarin {

class AppModel;

struct PassiveLearning {
    std::function<void(std::shared_ptr<AppModel>)> start;
    std::function<void()> appDidEnterBackground;
    std::function<runtime::Task<void>(std::int64_t due)> updateReminder;

    static PassiveLearning& shared();
};

namespace ReviewReminder {
inline constexpr const char* key = "velmarin_daily_reminder";
bool isEnabled();
void setEnabled(bool enabled);
// Runs passive learning's reminder update, when there is one.
runtime::Task<void> update(std::int64_t due);
}  // namespace ReviewReminder

namespace NotificationPermission {
// Whether notifications are fully authorised now.
runtime::Task<bool> refreshAuthorization();
// Asks for alert, sound and badge (the system asks the learner only while undetermined); false
// when refused or when the request fails.
runtime::Task<bool> requestAuthorization();
}  // namespace NotificationPermission

}  // namespace velmarin
