#pragma once
// UserNotificationCenter: the system's notification centre as far as permission goes: the current
// authorisation status and the request for authorisation. The platform asks the learner once, while
// the status is undetermined, and answers the stored decision afterwards.
//
// Backends: makeDesktopUserNotificationCenter() answers what the Linux desktop can do: a desktop
// notification service on the session bus (org.freedesktop.Notifications) shows notifications
// without asking anyone, so its presence reads as authorised and its absence as denied; a request
// never prompts. RecordingUserNotificationCenter (tests) answers a set status and records requests.
// current() is the process's centre (the desktop one unless a test installed another).
// Thread safety: any thread; the desktop backend blocks while it asks the session bus, so callers on
// the main actor run it on the background pool.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "system/Error.h"

namespace velmarin::platform {

enum class AuthorizationStatus { notDetermined, denied, authorized, provisional, ephemeral };

struct AuthorizationOptions {
    bool alert = false, sound = false, badge = false;
    friend bool operator==(const AuthorizationOptions&, const AuthorizationOptions&) = default;
};

class UserNotificationCenter {
public:
    virtual ~UserNotificationCenter() = default;
    virtual AuthorizationStatus authorizationStatus() = 0;
    // Whether notifications may be shown after the request; an error when the request failed.
    virtual Expected<bool> requestAuthorization(AuthorizationOptions options) = 0;

    static std::shared_ptr<UserNotificationCenter> current();
    // Replaces the process's centre (tests); none restores the desktop one.
    static void setCurrent(std::shared_ptr<UserNotificationCenter> center);
};

std::shared_ptr<UserNotificationCenter> makeDesktopUserNotificationCenter();

// A scripted centre: the status it answers, what a request answers (and whether it then becomes
// the status), and every request it was given.
class RecordingUserNotificationCenter final : public UserNotificationCenter {
public:
    explicit RecordingUserNotificationCenter(AuthorizationStatus status = AuthorizationStatus::notDetermined)
        : status_(status) {}

    AuthorizationStatus authorizationStatus() override;
    Expected<bool> requestAuthorization(AuthorizationOptions options) override;

    void setStatus(AuthorizationStatus status);
    // The learner's answer to a prompt shown while the status is undetermined; a request made in any
    // other status answers whether the status is authorised and prompts nobody.
    void setPromptAnswer(bool granted);
    void failRequests(std::optional<std::string> message);
    std::vector<AuthorizationOptions> requests() const;
    int prompts() const;

private:
    mutable std::mutex mutex_;
    AuthorizationStatus status_;
    bool promptAnswer_ = true;
    std::optional<std::string> failure_;
    std::vector<AuthorizationOptions> requests_;
    int prompts_ = 0;
};

}  // namespace velmarin::platform
