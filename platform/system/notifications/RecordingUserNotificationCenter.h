#pragma once
// RecordingUserNotificationCenter: a centre for tests. It answers authorisation as told, keeps
// categories, pending requests, delivered notifications and the badge in memory, records every call
// by name, fails adds or the badge on command, and delivers and responds on command (deliver() asks
// the delegate how to present, respond() hands it a response on the calling thread).
// Thread safety: any thread; the delegate is called outside the lock.

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "system/notifications/UserNotificationCenter.h"

namespace velmarin::platform {

class RecordingUserNotificationCenter final : public UserNotificationCenter {
public:
    explicit RecordingUserNotificationCenter(AuthorizationStatus status = AuthorizationStatus::notDetermined)
        : status_(status) {}

    AuthorizationStatus authorizationStatus() override;
    Expected<bool> requestAuthorization(AuthorizationOptions options) override;
    void setDelegate(std::weak_ptr<UserNotificationDelegate> delegate) override;
    void setCategories(std::vector<NotificationCategory> categories) override;
    Expected<void> add(NotificationRequest request) override;
    std::vector<NotificationRequest> pendingRequests() override;
    void removePending(const std::vector<std::string>& identifiers) override;
    void removeAllPending() override;
    void removeDelivered(const std::vector<std::string>& identifiers) override;
    Expected<void> setBadge(std::int64_t count) override;

    // Scripting.
    void setStatus(AuthorizationStatus status);
    // The learner's answer to a prompt shown while the status is undetermined; a request made in any
    // other status answers whether the status is authorised and prompts nobody.
    void setPromptAnswer(bool granted);
    void failRequests(std::optional<std::string> message);
    void failAdds(std::optional<std::string> message);
    void failBadge(std::optional<std::string> message);
    // Called with a call's name ("add", "authorizationStatus", …) as the call begins, outside the lock,
    // so a test can make something happen in the middle of an operation.
    void setCallHook(std::function<void(const std::string& call)> hook);
    // Moves a pending request on screen (a repeating one stays pending too) and answers how the
    // delegate would present it; none when nothing of that identifier is pending.
    std::optional<PresentationOptions> deliver(const std::string& identifier);
    // The learner answers a delivered (or pending) notification; false when there is none or no delegate.
    bool respond(const std::string& identifier, const std::string& actionIdentifier, runtime::WallTime date = {});

    // What happened.
    std::vector<AuthorizationOptions> requests() const;
    int prompts() const;
    std::vector<std::string> calls() const;
    std::vector<NotificationCategory> categories() const;
    std::vector<NotificationRequest> delivered() const;
    std::optional<std::int64_t> badge() const;
    std::shared_ptr<UserNotificationDelegate> delegate() const;

private:
    void runHook(const std::string& call);

    // Guarded by mutex_.
    mutable std::mutex mutex_;
    AuthorizationStatus status_;
    bool promptAnswer_ = true;
    std::optional<std::string> requestFailure_, addFailure_, badgeFailure_;
    std::vector<AuthorizationOptions> requests_;
    int prompts_ = 0;
    std::vector<std::string> calls_;
    std::weak_ptr<UserNotificationDelegate> delegate_;
    std::vector<NotificationCategory> categories_;
    std::vector<NotificationRequest> pending_, delivered_;
    std::optional<std::int64_t> badge_;
    int responses_ = 0;
    std::function<void(const std::string&)> hook_;
};

}  // namespace velmarin::platform
