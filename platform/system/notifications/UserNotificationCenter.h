#pragma once
// UserNotificationCenter: the system's notification centre: permission, the categories of actions,
// pending requests with calendar triggers, notifications on screen, the badge, and a delegate told of
// what is shown and of the learner's responses.
//
// Rules every centre keeps:
//   - add() with an identifier already pending replaces that request; when it fires, a notification of
//     the same identifier still on screen is replaced in place.
//   - removePending() touches no notification on screen; removeDelivered() touches no pending request.
//   - Authorisation: on the Linux desktop a notification service on the session bus shows
//     notifications without asking anyone, so its presence reads as authorised and its absence as
//     denied; a request never prompts.
//   - The delegate is held weakly. didReceive runs on a background thread; the response counts as
//     handled once it returns.
//
// Backends: LocalUserNotificationCenter (the program's: notifications.json, a delivery pump, the
// desktop over D-Bus); RecordingUserNotificationCenter (tests). The program makes its one centre at
// start and hands it to whoever needs it.
// Thread safety: every member from any thread; calls may block briefly (a file write, a bus call), so
// callers on the main actor run them on the background pool.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "system/Error.h"
#include "system/notifications/UserNotification.h"

namespace velmarin::platform {

enum class AuthorizationStatus { notDetermined, denied, authorized, provisional, ephemeral };

struct AuthorizationOptions {
    bool alert = false, sound = false, badge = false;
    friend bool operator==(const AuthorizationOptions&, const AuthorizationOptions&) = default;
};

class UserNotificationCenter;

class UserNotificationDelegate {
public:
    virtual ~UserNotificationDelegate() = default;
    // How a notification that fires is shown.
    virtual PresentationOptions willPresent(const NotificationRequest& request) = 0;
    virtual void didReceive(UserNotificationCenter& center, const NotificationResponse& response) = 0;
};

class UserNotificationCenter {
public:
    virtual ~UserNotificationCenter() = default;

    virtual AuthorizationStatus authorizationStatus() = 0;
    // Whether notifications may be shown after the request; an error when the request failed.
    virtual Expected<bool> requestAuthorization(AuthorizationOptions options) = 0;

    virtual void setDelegate(std::weak_ptr<UserNotificationDelegate> delegate) = 0;
    // Replaces every registered category.
    virtual void setCategories(std::vector<NotificationCategory> categories) = 0;

    virtual Expected<void> add(NotificationRequest request) = 0;
    virtual std::vector<NotificationRequest> pendingRequests() = 0;
    virtual void removePending(const std::vector<std::string>& identifiers) = 0;
    virtual void removeAllPending() = 0;
    virtual void removeDelivered(const std::vector<std::string>& identifiers) = 0;
    virtual Expected<void> setBadge(std::int64_t count) = 0;
};

}  // namespace velmarin::platform
