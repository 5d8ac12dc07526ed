/*
 * A test double for UserNotificationCenter that keeps all of its state in memory under one mutex.
 * Each interface method first runs the call hook outside the lock, then records its name in calls_
 * and acts on that state. The scripting setters change the status, the prompt answer and the
 * forced failures without being recorded. deliver and respond stand in for the system: they update
 * the lists under the lock, then call the delegate after releasing it. The inspection getters
 * return copies taken under the lock.
 */
#include "system/notifications/RecordingUserNotificationCenter.h"

#include <algorithm>

namespace velmarin::platform {

AuthorizationStatus RecordingUserNotificationCenter::authorizationStatus() {
    // The hook runs before the lock is taken. mutex_ is not recursive, so a hook that calls back
    // into this centre would otherwise deadlock.
    runHook("authorizationStatus");
    std::lock_guard lock(mutex_);
    calls_.push_back("authorizationStatus");
    return status_;
}

Expected<bool> RecordingUserNotificationCenter::requestAuthorization(AuthorizationOptions options) {
    runHook("requestAuthorization");
    std::lock_guard lock(mutex_);
    calls_.push_back("requestAuthorization");
    requests_.push_back(options);
    // A forced failure is still recorded in calls_ and requests_, but it leaves the status and the
    // prompt count unchanged.
    if (requestFailure_) return fail("notifications", *requestFailure_);
    // Only an undetermined status prompts. For example, notDetermined with promptAnswer_ true
    // gives prompts_ 1, authorized, and true. A second request then prompts nobody and answers
    // true. From denied, a request answers false.
    if (status_ == AuthorizationStatus::notDetermined) {
        ++prompts_;
        status_ = promptAnswer_ ? AuthorizationStatus::authorized : AuthorizationStatus::denied;
    }
    return status_ == AuthorizationStatus::authorized;
}

void RecordingUserNotificationCenter::setDelegate(std::weak_ptr<UserNotificationDelegate> delegate) {
    runHook("setDelegate");
    std::lock_guard lock(mutex_);
    calls_.push_back("setDelegate");
    delegate_ = std::move(delegate);
}

void RecordingUserNotificationCenter::setCategories(std::vector<NotificationCategory> categories) {
    runHook("setCategories");
    std::lock_guard lock(mutex_);
    calls_.push_back("setCategories");
    categories_ = std::move(categories);
}

Expected<void> RecordingUserNotificationCenter::add(NotificationRequest request) {
    runHook("add");
    std::lock_guard lock(mutex_);
    // The identifier is part of the record, for example "add morning". The call is recorded even
    // when the add then fails.
    calls_.push_back("add " + request.identifier);
    if (addFailure_) return fail("notifications", *addFailure_);
    auto same = std::find_if(pending_.begin(), pending_.end(),
                             [&](const NotificationRequest& r) { return r.identifier == request.identifier; });
    // A request with the same identifier replaces the old one in place and keeps its position in
    // pending_.
    if (same != pending_.end()) *same = std::move(request);
    else pending_.push_back(std::move(request));
    return {};
}

std::vector<NotificationRequest> RecordingUserNotificationCenter::pendingRequests() {
    runHook("pendingRequests");
    std::lock_guard lock(mutex_);
    calls_.push_back("pendingRequests");
    return pending_;
}

void RecordingUserNotificationCenter::removePending(const std::vector<std::string>& identifiers) {
    runHook("removePending");
    std::lock_guard lock(mutex_);
    calls_.push_back("removePending");
    // Identifiers that name nothing pending are ignored; an empty list removes nothing.
    std::erase_if(pending_, [&](const NotificationRequest& r) { return std::ranges::find(identifiers, r.identifier) != identifiers.end(); });
}

void RecordingUserNotificationCenter::removeAllPending() {
    runHook("removeAllPending");
    std::lock_guard lock(mutex_);
    calls_.push_back("removeAllPending");
    pending_.clear();
}

void RecordingUserNotificationCenter::removeDelivered(const std::vector<std::string>& identifiers) {
    runHook("removeDelivered");
    std::lock_guard lock(mutex_);
    calls_.push_back("removeDelivered");
    std::erase_if(delivered_, [&](const NotificationRequest& r) { return std::ranges::find(identifiers, r.identifier) != identifiers.end(); });
}

Expected<void> RecordingUserNotificationCenter::setBadge(std::int64_t count) {
    runHook("setBadge");
    std::lock_guard lock(mutex_);
    calls_.push_back("setBadge " + std::to_string(count));
    // The call and its count are recorded first. On a forced failure badge_ keeps its previous
    // value, or stays none if it was never set.
    if (badgeFailure_) return fail("notifications", *badgeFailure_);
    badge_ = count;
    return {};
}

// Like the other scripting setters, this neither runs the hook nor appears in calls_.
void RecordingUserNotificationCenter::setStatus(AuthorizationStatus status) {
    std::lock_guard lock(mutex_);
    status_ = status;
}

void RecordingUserNotificationCenter::setPromptAnswer(bool granted) {
    std::lock_guard lock(mutex_);
    promptAnswer_ = granted;
}

void RecordingUserNotificationCenter::failRequests(std::optional<std::string> message) {
    std::lock_guard lock(mutex_);
    requestFailure_ = std::move(message);
}

void RecordingUserNotificationCenter::failAdds(std::optional<std::string> message) {
    std::lock_guard lock(mutex_);
    addFailure_ = std::move(message);
}

void RecordingUserNotificationCenter::failBadge(std::optional<std::string> message) {
    std::lock_guard lock(mutex_);
    badgeFailure_ = std::move(message);
}

std::optional<PresentationOptions> RecordingUserNotificationCenter::deliver(const std::string& identifier) {
    NotificationRequest request;
    std::shared_ptr<UserNotificationDelegate> delegate;
    {
        std::lock_guard lock(mutex_);
        auto it = std::find_if(pending_.begin(), pending_.end(),
                               [&](const NotificationRequest& r) { return r.identifier == identifier; });
        if (it == pending_.end()) return std::nullopt;
        request = *it;
        // A repeating request stays pending, so it can be delivered again.
        if (!request.trigger.repeats) pending_.erase(it);
        // Any earlier copy is dropped first, so delivered_ holds at most one entry per identifier,
        // and the newest sits at the end.
        std::erase_if(delivered_, [&](const NotificationRequest& r) { return r.identifier == identifier; });
        delivered_.push_back(request);
        // The weak delegate is locked while the mutex is held, but it is called only after
        // release, so the delegate may call back into this centre.
        delegate = delegate_.lock();
    }
    // With no live delegate the notification still counts as delivered, and the answer is
    // all-false options.
    if (!delegate) return PresentationOptions{};
    return delegate->willPresent(request);
}

bool RecordingUserNotificationCenter::respond(const std::string& identifier, const std::string& actionIdentifier,
                                              runtime::WallTime date) {
    NotificationResponse response;
    std::shared_ptr<UserNotificationDelegate> delegate;
    {
        std::lock_guard lock(mutex_);
        const auto find = [&](const std::vector<NotificationRequest>& list) {
            return std::find_if(list.begin(), list.end(), [&](const NotificationRequest& r) { return r.identifier == identifier; });
        };
        // If an identifier is both delivered and pending, the delivered copy is the one used for
        // the response.
        auto shown = find(delivered_);
        auto waiting = find(pending_);
        if (shown != delivered_.end()) response.request = *shown;
        else if (waiting != pending_.end()) response.request = *waiting;
        else return false;
        delegate = delegate_.lock();
        // Response ids run "response-1", "response-2" and so on. The number is taken before the
        // delegate check, so a call that finds no delegate still uses one up.
        response.id = "response-" + std::to_string(++responses_);
    }
    if (!delegate) return false;
    response.actionIdentifier = actionIdentifier;
    response.date = date;
    // The response is handed only to the delegate. Nothing is recorded here, and the notification
    // stays in delivered_.
    delegate->didReceive(*this, response);
    return true;
}

void RecordingUserNotificationCenter::setCallHook(std::function<void(const std::string&)> hook) {
    std::lock_guard lock(mutex_);
    hook_ = std::move(hook);
}

void RecordingUserNotificationCenter::runHook(const std::string& call) {
    std::function<void(const std::string&)> hook;
    {
        std::lock_guard lock(mutex_);
        // The hook is copied under the lock and called outside it, so it can reenter the centre. A
        // setCallHook made during a call takes effect from the next call.
        hook = hook_;
    }
    if (hook) hook(call);
}

std::vector<AuthorizationOptions> RecordingUserNotificationCenter::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

int RecordingUserNotificationCenter::prompts() const {
    std::lock_guard lock(mutex_);
    return prompts_;
}

std::vector<std::string> RecordingUserNotificationCenter::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

std::vector<NotificationCategory> RecordingUserNotificationCenter::categories() const {
    std::lock_guard lock(mutex_);
    return categories_;
}

std::vector<NotificationRequest> RecordingUserNotificationCenter::delivered() const {
    std::lock_guard lock(mutex_);
    return delivered_;
}

std::optional<std::int64_t> RecordingUserNotificationCenter::badge() const {
    std::lock_guard lock(mutex_);
    return badge_;
}

std::shared_ptr<UserNotificationDelegate> RecordingUserNotificationCenter::delegate() const {
    std::lock_guard lock(mutex_);
    // Answers null once the delegate has been destroyed.
    return delegate_.lock();
}

}  // namespace velmarin::platform
