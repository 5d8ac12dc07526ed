/*
 * Keeps one process-wide notification centre behind a mutex. current() hands out the installed
 * centre and builds a local one on first use; setCurrent() swaps in another.
 */
#include "system/notifications/UserNotificationCenter.h"

#include <mutex>

#include "system/AppPaths.h"
#include "system/notifications/DesktopNotifications.h"
#include "system/notifications/LocalUserNotificationCenter.h"

namespace velmarin::platform {

namespace {

std::mutex currentMutex;
std::shared_ptr<UserNotificationCenter> currentCenter;  // Guarded by currentMutex.

}  // namespace

std::shared_ptr<UserNotificationCenter> UserNotificationCenter::current() {
    std::lock_guard lock(currentMutex);
    // Creation happens inside the lock, so two first callers racing still share one centre. After
    // setCurrent(nullptr), the next current() builds a fresh local centre.
    if (!currentCenter)
        currentCenter = LocalUserNotificationCenter::make(AppPaths::appFolder() / LocalUserNotificationCenter::kFileName,
                                                          std::make_shared<DesktopNotifications>());
    return currentCenter;
}

void UserNotificationCenter::setCurrent(std::shared_ptr<UserNotificationCenter> center) {
    std::lock_guard lock(currentMutex);
    // Callers still holding the previous centre through their shared_ptr keep it alive; only the
    // global reference changes.
    currentCenter = std::move(center);
}

}  // namespace velmarin::platform
