#pragma once
// LocalUserNotificationCenter: the program's notification centre. It keeps its requests itself (in
// notifications.json, NotificationStore), fires them from a pump on the main actor, and shows them
// through a presenter (the desktop's, DesktopNotifications).
//
// Delivery: the pump sleeps until the earliest pending fire date, at most a minute at a time, and then
// reads the wall clock again: a suspended machine stops the continuous clock that timers run on. Fire
// dates are computed in the centre's calendar (the learner's zone) when a request is added, and again
// after each firing of a repeating request.
// What fires late (missed while the program was not running, or while the machine slept) follows one
// rule, checked at start() before anything reschedules and at every wake of the pump: each repeating
// request that passed its fire date is delivered once and moves to its next date after now; of the
// one-off requests that passed theirs only the latest is delivered, the others are dropped. No flood
// after a long pause. A request leaves the pending list (a repeating one: moves to its next date after
// now) once it is on screen, or its delegate declined it: one whose show failed (no notification
// service yet, early in a session) stays due as it was, tried again after kRetryAfterFailure by this
// centre, or at once by the next one to start; the failure is logged as an error.
// Attachments: add() copies each attachment's file into "notification-attachments" beside the store; the
// request refers to the copy, which goes when no pending or shown notification refers to it any more. An
// attachment whose file is gone is left out (logged).
// Responses: a button, a tap, and for categories with customDismissAction the learner closing the
// notification, become a response; it is stored before the delegate sees it and forgotten once
// didReceive returns, so a response whose handling the process did not finish is handed to the
// delegate again at the next start (same id and date). A notification answered or closed leaves the
// shown list, so a close that follows an action answers nothing.
// A request counts as shown from the moment the centre hands it to the presenter (showing() is true
// at once), not only once the presenter has answered its id.
// Notifications with buttons that are still on screen are closed by stop() (a clean exit), which first
// waits for the shows under way so that none lands after it, and, when the program ended otherwise, by
// start() from their stored ids: no button is left that nobody hears.
// The badge is stored and handed to the presenter's launcher at every set and at start().
// Thread safety: the UserNotificationCenter members from any thread; start() and stop() on the main
// actor, which must be installed while the centre lives. The state is under mutex_; the presenter and
// the delegate are called outside it.

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "runtime/BackgroundPool.h"
#include "runtime/RunLoop.h"
#include "system/Calendar.h"
#include "system/notifications/NotificationPresenter.h"
#include "system/notifications/NotificationStore.h"
#include "system/notifications/UserNotificationCenter.h"

namespace velmarin::platform {

class LocalUserNotificationCenter final : public UserNotificationCenter,
                                          public std::enable_shared_from_this<LocalUserNotificationCenter> {
public:
    static constexpr const char* kFileName = "notifications.json";
    // Longer than a delivery run looks ahead (ReminderDelivery), so that a run whose shows fail ends
    // and leaves them to the timer's next run.
    static constexpr std::chrono::minutes kRetryAfterFailure{10};

    // Reads the store at once. The calendar is read on every date computation (default: the current one).
    static std::shared_ptr<LocalUserNotificationCenter> make(std::filesystem::path storeFile,
                                                             std::shared_ptr<NotificationPresenter> presenter,
                                                             std::function<Calendar()> calendar = &Calendar::current);

    // Closes the leftover notifications with buttons, delivers what was missed, arms the pump.
    void start();
    // A clean exit: stops the pump, waits for the shows under way (each as long as the presenter takes)
    // and closes the notifications with buttons that are on screen.
    void stop();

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

    std::int64_t badge() const;
    std::vector<NotificationRequest> shown() const;
    // Whether anything is on screen or on its way there (handed to the presenter, its id not back yet).
    bool showing() const;
    // The earliest moment a pending request fires (one whose show failed: once its hold has passed),
    // shows under way left out; none when none will.
    std::optional<WallTime> nextFire() const;

private:
    LocalUserNotificationCenter(std::filesystem::path storeFile, std::shared_ptr<NotificationPresenter> presenter,
                                std::function<Calendar()> calendar);

    void arm();                                   // main actor
    void rearmLater();                            // any thread: arm() on the main actor's next turn
    void deliverDue(WallTime now);                // main actor
    void present(NotificationRequest request);    // on the presenter's executor
    // Under mutex_: `request` reached the screen (or its delegate declined it): a one-off leaves the
    // pending list, a repeating one moves to its next date after now.
    void firedLocked(const NotificationRequest& request);
    std::optional<WallTime> nextAttemptLocked() const;  // under mutex_: what nextFire() answers
    void settleLocked(const std::string& identifier);  // under mutex_: a show handed over has ended
    // Main actor. An event for an id not yet recorded is looked at again once the presentations under
    // way have ended (`afterPresentations`): the desktop can answer a notification before show() has
    // returned its id here.
    void onEvent(const PresenterEvent& event, bool afterPresentations = false);
    void respond(NotificationResponse response);  // main actor
    void closeWithButtons();
    std::vector<NotificationAction> actionsFor(const NotificationRequest& request) const;  // under mutex_
    void saveLocked();
    void releaseCopiesLocked(const std::vector<NotificationAttachment>& attachments);

    // Constant after construction.
    const NotificationStore store_;
    const std::filesystem::path copies_;
    const std::shared_ptr<NotificationPresenter> presenter_;
    const std::function<Calendar()> calendar_;
    // Guarded by mutex_.
    mutable std::mutex mutex_;
    NotificationState state_;
    std::weak_ptr<UserNotificationDelegate> delegate_;
    std::set<std::string> inFlight_;  // responses handed to the delegate and not yet returned
    std::vector<std::string> asked_;  // identifiers handed to the presenter and not yet settled, in order
    std::map<std::string, WallTime> held_;  // requests whose show failed, by identifier: until when
    std::condition_variable settled_;  // an entry left asked_
    // Main actor only.
    runtime::TimerHandle timer_;
    bool running_ = false;
    // Shows one at a time, in firing order, off the main actor.
    runtime::SerialExecutor presenting_;
};

}  // namespace velmarin::platform
