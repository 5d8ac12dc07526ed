/*
 * Keeps notification requests in a stored state, fires the due ones from a timer on the main
 * actor, and turns the presenter's events into responses for a delegate. Control runs start() →
 * deliverDue() → arm(). deliverDue() records each due identifier in asked_ and queues it on the
 * serial presenting_ executor. There present() calls the presenter outside mutex_, then records
 * the server id, reschedules or drops the pending entry, and asks for arm() again through
 * rearmLater(). Presenter events are posted to the main actor and matched by server id in
 * onEvent(), which stores a response and passes it to respond(). Every change to state_ happens
 * under mutex_ and ends with saveLocked(); attachment copies are released only after the entries
 * referring to them have left state_.
 */
#include "system/notifications/LocalUserNotificationCenter.h"

#include <algorithm>
#include <system_error>

#include "runtime/MainActor.h"
#include "system/Log.h"
#include "system/Uuid.h"
#include "system/notifications/TriggerDates.h"
#include "system/AppPaths.h"

namespace velmarin::platform {

namespace {

constexpr const char* kLocalUserNotificationCenterLog = "notifications";
// The cap on one timer wait: arm() reads the wall clock again after at most this long, so a
// suspend that stops the timer's clock delays a fire date by about this cap at most once the
// machine resumes.
constexpr std::chrono::seconds kLongestSleep{60};


// Compares paths lexically, so two spellings of the same file count as different files.
bool refersTo(const NotificationRequest& request, const std::filesystem::path& file) {
    return std::any_of(request.content.attachments.begin(), request.content.attachments.end(),
                       [&](const NotificationAttachment& a) { return a.file == file; });
}

}  // namespace

std::shared_ptr<LocalUserNotificationCenter> LocalUserNotificationCenter::make(std::filesystem::path storeFile,
                                                                               std::shared_ptr<NotificationPresenter> presenter,
                                                                               std::function<Calendar()> calendar) {
    // Created with new because the constructor is private. Owning the centre by a shared_ptr from
    // the start is what lets the weak_from_this() calls in the timer, executor and pool callbacks
    // find an owner.
    auto center = std::shared_ptr<LocalUserNotificationCenter>(
        new LocalUserNotificationCenter(std::move(storeFile), std::move(presenter), std::move(calendar)));
    // The callback holds only a weak pointer, so the presenter, which the centre owns, does not
    // keep the centre alive; an event that arrives after the centre is gone is dropped. Events
    // come in on the presenter's own thread and are posted to the main actor, where onEvent()
    // runs.
    center->presenter_->setEvents([weak = std::weak_ptr(center)](const PresenterEvent& event) {
        runtime::MainActor::post([weak, event] {
            if (auto self = weak.lock()) self->onEvent(event);
        });
    });
    return center;
}

// copies_ and state_ both read store_, which works only because store_ is declared before them in
// the class. For a store at /d/notifications.json the copies live in /d/notification-attachments.
LocalUserNotificationCenter::LocalUserNotificationCenter(std::filesystem::path storeFile,
                                                         std::shared_ptr<NotificationPresenter> presenter,
                                                         std::function<Calendar()> calendar)
    : store_(std::move(storeFile)),
      copies_(store_.file().parent_path() / "notification-attachments"),
      presenter_(std::move(presenter)),
      calendar_(std::move(calendar)),
      state_(store_.load()) {}

void LocalUserNotificationCenter::start() {
    // Set before arm(), which sets no timer while this is false.
    running_ = true;
    // Runs before delivery, while state_.shown holds only what the previous run left. Missed
    // requests are then handled once before arm() computes the first wait.
    closeWithButtons();
    deliverDue(runtime::MainActor::clock().wallNow());
    arm();
    presenter_->showBadge(badge());  // a launcher keeps no count across the program's restarts
}

void LocalUserNotificationCenter::stop() {
    // Cleared first, so an arm() posted by rearmLater() after this point sets no new timer.
    running_ = false;
    timer_.cancel();
    {
        // A show still under way would put up buttons after the closing below, and nothing would
        // answer them.
        std::unique_lock lock(mutex_);
        // settleLocked() notifies after every show, whatever its outcome. The wait therefore ends
        // only once asked_ has drained, which happens after the queued presentations run.
        settled_.wait(lock, [this] { return asked_.empty(); });
    }
    closeWithButtons();
}

void LocalUserNotificationCenter::closeWithButtons() {
    // Filled under the lock and closed after it is released, so a blocking presenter call never
    // holds mutex_.
    std::vector<std::uint32_t> closing;
    {
        std::lock_guard lock(mutex_);
        std::vector<NotificationAttachment> released;
        std::erase_if(state_.shown, [&](const ShownNotification& shown) {
            if (actionsFor(shown.request).empty()) return false;
            closing.push_back(shown.serverId);
            released.insert(released.end(), shown.request.content.attachments.begin(), shown.request.content.attachments.end());
            return true;
        });
        // Nothing changed, so there is nothing to save.
        if (closing.empty()) return;
        // Called after the erase, so the removed entries no longer count as users of their copies.
        releaseCopiesLocked(released);
        saveLocked();
    }
    for (std::uint32_t id : closing) presenter_->close(id);
}

void LocalUserNotificationCenter::arm() {
    // Only one timer is ever armed; each call replaces the previous one.
    timer_.cancel();
    if (!running_) return;
    std::optional<WallTime> earliest;
    {
        std::lock_guard lock(mutex_);
        earliest = nextAttemptLocked();
    }
    if (!earliest) return;
    // Clamped at zero, so a date already past gives an immediate timer. Example: earliest 10:05,
    // now 10:02, so untilFire is 3 min and the sleep is 60 s. Each wake finds nothing due and arms
    // again for the remainder, capped at 60 s, until 10:05.
    const auto untilFire = std::max(*earliest - runtime::MainActor::clock().wallNow(), runtime::Duration::zero());
    const auto sleep = std::min<runtime::Duration>(untilFire, kLongestSleep);
    // The callback delivers and then re-arms itself, so the pump keeps running for as long as
    // something is pending.
    timer_ = runtime::MainActor::after(sleep, [weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self) return;
        self->deliverDue(runtime::MainActor::clock().wallNow());
        self->arm();
    });
}

std::optional<WallTime> LocalUserNotificationCenter::nextAttemptLocked() const {
    std::optional<WallTime> earliest;
    for (const auto& entry : state_.pending) {
        // Entries without a fire date never fire from here. Those in asked_ are already on their
        // way to the screen and are left out until settled.
        if (!entry.nextFire || std::ranges::find(asked_, entry.request.identifier) != asked_.end()) continue;
        WallTime at = *entry.nextFire;
        // A failed show waits for the later of its date and its hold. Example: due 09:00, show
        // failed at 09:00, held until 09:10, so the answer is 09:10.
        if (const auto hold = held_.find(entry.request.identifier); hold != held_.end()) at = std::max(at, hold->second);
        if (!earliest || at < *earliest) earliest = at;
    }
    return earliest;
}

void LocalUserNotificationCenter::deliverDue(WallTime now) {
    std::vector<NotificationRequest> firing;
    {
        std::lock_guard lock(mutex_);
        // Holds that have expired are erased first, so due() treats those requests as free again.
        std::erase_if(held_, [&](const auto& hold) { return hold.second <= now; });
        // Due: its date passed, and it is neither on its way to the screen nor held after a failed show.
        const auto due = [&](const PendingNotification& entry) {
            return entry.nextFire && *entry.nextFire <= now && !held_.contains(entry.request.identifier) &&
                   std::ranges::find(asked_, entry.request.identifier) == asked_.end();
        };
        std::optional<std::size_t> latestOnce;
        for (std::size_t i = 0; i < state_.pending.size(); ++i) {
            const auto& entry = state_.pending[i];
            if (!due(entry)) continue;
            // Every due repeating request fires. Among due one-offs, the one with the greatest
            // fire date is kept; because of >=, the later one in the list wins on equal dates.
            // Example: one-offs due 08:00, 09:00 and 09:00 at index 3: index 3 fires and the other
            // two are dropped.
            if (entry.request.trigger.repeats) firing.push_back(entry.request);
            else if (!latestOnce || *entry.nextFire >= *state_.pending[*latestOnce].nextFire) latestOnce = i;
        }
        if (latestOnce) {
            // The others missed are dropped; the latest stays pending until it is shown.
            const std::string latest = state_.pending[*latestOnce].request.identifier;
            firing.push_back(state_.pending[*latestOnce].request);
            std::vector<NotificationAttachment> dropped;
            std::size_t skipped = 0;
            std::erase_if(state_.pending, [&](const PendingNotification& entry) {
                // due() gives the same answers as in the loop above, since held_ and asked_ have
                // not changed in between.
                if (entry.request.trigger.repeats || !due(entry) || entry.request.identifier == latest) return false;
                ++skipped;
                dropped.insert(dropped.end(), entry.request.content.attachments.begin(), entry.request.content.attachments.end());
                return true;
            });
            if (skipped) {
                Log::info(kLocalUserNotificationCenterLog, "notifications: " + std::to_string(skipped) + " missed notifications dropped; the latest is shown");
                releaseCopiesLocked(dropped);
                saveLocked();
            }
        }
        if (firing.empty()) return;
        // Recorded under the lock before the tasks are queued. A timer wake before the show ends
        // therefore skips these requests, and showing() is true at once.
        for (const auto& request : firing) asked_.push_back(request.identifier);
    }
    for (auto& request : firing) {
        // Queued outside the lock; presenting_ runs the shows one at a time, in this order.
        presenting_.submit([weak = weak_from_this(), request = std::move(request)] {
            if (auto self = weak.lock()) self->present(request);
        });
    }
}

void LocalUserNotificationCenter::present(NotificationRequest request) {
    std::shared_ptr<UserNotificationDelegate> delegate;
    std::vector<NotificationAction> actions;
    std::uint32_t replaces = 0;
    {
        std::lock_guard lock(mutex_);
        delegate = delegate_.lock();
        actions = actionsFor(request);
        // If an entry with the same identifier is on screen, its server id is passed so that the
        // desktop replaces it instead of adding a second notification. With several matches, the
        // last one wins.
        for (const auto& shown : state_.shown)
            if (shown.request.identifier == request.identifier) replaces = shown.serverId;
    }
    // The desktop shows every notification as a banner that stays listed; what the delegate asks for
    // beyond that (sound, badge) has no place there, so its answer only decides whether to show at all.
    if (delegate) {
        const PresentationOptions options = delegate->willPresent(request);
        if (!options.banner && !options.list) {
            std::lock_guard lock(mutex_);
            // A declined request counts as fired: a one-off leaves the pending list and a
            // repeating one is rescheduled. The copies of a repeating request stay, because its
            // pending entry still refers to them.
            settleLocked(request.identifier);
            firedLocked(request);
            releaseCopiesLocked(request.content.attachments);
            saveLocked();
            rearmLater();
            return;
        }
    }
    // Called outside mutex_; this can block for as long as the presenter takes.
    auto id = presenter_->show(request, actions, replaces);
    std::lock_guard lock(mutex_);
    // Settled whether or not the show succeeded; this is what wakes stop().
    settleLocked(request.identifier);
    if (!id) {
        // Nothing reached the screen (no notification service yet, early in a session): the request
        // stays due as it was, and is tried again once the hold has passed, or by the next centre to start.
        held_[request.identifier] = runtime::MainActor::clock().wallNow() + kRetryAfterFailure;
        Log::error(kLocalUserNotificationCenterLog, "notifications: " + request.identifier + " not shown, still due: " + id.error().message);
        rearmLater();
        return;
    }
    firedLocked(request);
    std::vector<NotificationAttachment> replaced;
    std::erase_if(state_.shown, [&](const ShownNotification& shown) {
        // Removes the entry with the same identifier and any entry whose server id the presenter
        // reused. After the push below, each identifier and each server id appears at most once in
        // state_.shown.
        if (shown.request.identifier != request.identifier && shown.serverId != *id) return false;
        replaced.insert(replaced.end(), shown.request.content.attachments.begin(), shown.request.content.attachments.end());
        return true;
    });
    state_.shown.push_back({std::move(request), *id});
    // Released after the new entry is added, so copies the new entry shares with the replaced one
    // (a repeating request shown again) are kept.
    releaseCopiesLocked(replaced);
    saveLocked();
    rearmLater();
}

// Matches the whole request with ==, not just its identifier. A pending entry that add() replaced
// while the show was under way therefore keeps its new content and date.
void LocalUserNotificationCenter::firedLocked(const NotificationRequest& request) {
    // A request replaced or removed while it was on its way is left as the caller made it.
    const auto same = std::find_if(state_.pending.begin(), state_.pending.end(),
                                   [&](const PendingNotification& entry) { return entry.request == request; });
    if (same == state_.pending.end()) return;
    // The next date is computed from the time of the show, not from the old fire date.
    if (request.trigger.repeats) same->nextFire = nextFireDate(request.trigger, runtime::MainActor::clock().wallNow(), calendar_());
    else state_.pending.erase(same);
}

void LocalUserNotificationCenter::settleLocked(const std::string& identifier) {
    // Removes one occurrence. notify_all lets stop() recheck its condition each time.
    if (auto asked = std::ranges::find(asked_, identifier); asked != asked_.end()) asked_.erase(asked);
    settled_.notify_all();
}

void LocalUserNotificationCenter::onEvent(const PresenterEvent& event, bool afterPresentations) {
    NotificationResponse response;
    {
        std::unique_lock lock(mutex_);
        auto shown = std::find_if(state_.shown.begin(), state_.shown.end(),
                                  [&](const ShownNotification& s) { return s.serverId == event.id; });
        if (shown == state_.shown.end()) {
            // Not ours, already answered, or shown by a present() that has not recorded its id yet: the
            // presentations run one after another, so one more turn behind them settles which.
            lock.unlock();
            // Retried only once, behind the presentations queued at that moment, then again on the
            // main actor. An id that is still unknown after that is dropped, so a foreign id
            // cannot loop.
            if (!afterPresentations) {
                presenting_.submit([weak = weak_from_this(), event] {
                    runtime::MainActor::post([weak, event] {
                        if (auto self = weak.lock()) self->onEvent(event, true);
                    });
                });
            }
            return;
        }
        response.request = shown->request;
        state_.shown.erase(shown);
        if (event.kind == PresenterEvent::Kind::action) {
            // A tap on the notification body arrives as the presenter's tap key and becomes the
            // default action. Button keys pass through unchanged.
            response.actionIdentifier = event.actionKey == kPresenterTapAction ? kDefaultActionIdentifier : event.actionKey;
        } else {
            const auto category = std::find_if(state_.categories.begin(), state_.categories.end(), [&](const NotificationCategory& c) {
                return c.identifier == response.request.content.categoryIdentifier;
            });
            // Only a close by the learner, in a category with customDismissAction, becomes a
            // response. Any other close just removes the entry and its copies.
            const bool heard = event.reason == kClosedByLearner && category != state_.categories.end() && category->customDismissAction;
            if (!heard) {
                releaseCopiesLocked(response.request.content.attachments);
                saveLocked();
                return;
            }
            response.actionIdentifier = kDismissActionIdentifier;
        }
        response.id = makeUuid();
        response.date = runtime::MainActor::clock().wallNow();
        // Saved before the delegate sees the response.
        state_.responses.push_back(response);
        releaseCopiesLocked(response.request.content.attachments);
        saveLocked();
    }
    respond(std::move(response));
}

void LocalUserNotificationCenter::respond(NotificationResponse response) {
    std::shared_ptr<UserNotificationDelegate> delegate;
    {
        std::lock_guard lock(mutex_);
        delegate = delegate_.lock();
        // No delegate: the response stays in state_.responses until setDelegate() hands it over.
        if (!delegate) return;  // kept; handed over once a delegate is set
        // Guards against handing the same response over twice, for instance when setDelegate() is
        // called again while an earlier delivery of that response is still running.
        if (!inFlight_.insert(response.id).second) return;
    }
    runtime::BackgroundPool::shared().submit([weak = weak_from_this(), delegate, response = std::move(response)] {
        auto self = weak.lock();
        if (!self) return;
        bool handled = false;
        try {
            // Runs on the background pool. The delegate is held strongly for the call, the centre
            // only weakly.
            delegate->didReceive(*self, response);
            handled = true;
        } catch (const std::exception& failure) {
            Log::error(kLocalUserNotificationCenterLog, "notifications: response " + response.id + " not handled: " + failure.what());
        }
        std::lock_guard lock(self->mutex_);
        self->inFlight_.erase(response.id);
        // A throwing delegate leaves the response stored, so it is offered again at the next
        // setDelegate().
        if (!handled) return;  // stays stored: handed over again at the next start
        std::erase_if(self->state_.responses, [&](const NotificationResponse& r) { return r.id == response.id; });
        self->saveLocked();
        // The delegate may have changed the pending requests.
        self->rearmLater();
    });
}

AuthorizationStatus LocalUserNotificationCenter::authorizationStatus() {
    // Reflects only whether the presenter's service is running; the learner is never asked.
    return presenter_->serviceRuns() ? AuthorizationStatus::authorized : AuthorizationStatus::denied;
}

Expected<bool> LocalUserNotificationCenter::requestAuthorization(AuthorizationOptions) { return presenter_->serviceRuns(); }

void LocalUserNotificationCenter::setDelegate(std::weak_ptr<UserNotificationDelegate> delegate) {
    std::vector<NotificationResponse> waiting;
    {
        std::lock_guard lock(mutex_);
        delegate_ = std::move(delegate);
        // Copied under the lock. The responses are handed over on the main actor, where
        // respond()'s inFlight_ check drops any that are already being handled.
        waiting = state_.responses;
    }
    // Responses the last run did not finish handling.
    runtime::MainActor::post([weak = weak_from_this(), waiting = std::move(waiting)] {
        auto self = weak.lock();
        if (!self) return;
        for (const auto& response : waiting) self->respond(response);
    });
}

void LocalUserNotificationCenter::setCategories(std::vector<NotificationCategory> categories) {
    std::lock_guard lock(mutex_);
    // Replaces every category. Later shows use the new buttons, and so does closeWithButtons(),
    // which checks each shown request against the current categories.
    state_.categories = std::move(categories);
    saveLocked();
}

Expected<void> LocalUserNotificationCenter::add(NotificationRequest request) {
    // A copy, so that nothing the centre does to its attachments touches the caller's file.
    std::vector<NotificationAttachment> copies;
    // Files are copied outside mutex_. Each copy is named from a new UUID plus the original
    // extension, e.g. photo.png becomes <uuid>.png. A file that cannot be copied is left out of
    // the request rather than failing add().
    for (const auto& attachment : request.content.attachments) {
        auto made = ensureFolder(copies_);
        std::error_code error;
        const auto copy = copies_ / (makeUuid() + attachment.file.extension().string());
        if (!made || !std::filesystem::copy_file(attachment.file, copy, error)) {
            Log::info(kLocalUserNotificationCenterLog, "notifications: attachment " + attachment.file.string() + " left out of " +
                                        request.identifier + ": " + (made ? error.message() : made.error().message));
            continue;
        }
        copies.push_back({attachment.identifier, copy});
    }
    request.content.attachments = std::move(copies);
    {
        std::lock_guard lock(mutex_);
        // Computed from the current wall clock and calendar.
        auto fire = nextFireDate(request.trigger, runtime::MainActor::clock().wallNow(), calendar_());
        auto same = std::find_if(state_.pending.begin(), state_.pending.end(),
                                 [&](const PendingNotification& p) { return p.request.identifier == request.identifier; });
        std::vector<NotificationAttachment> replaced;
        if (same != state_.pending.end()) {
            // An existing request with the same identifier is replaced in place, keeping its list
            // position. Its old copies are released after the replacement, once nothing refers to
            // them any more.
            replaced = same->request.content.attachments;
            *same = {std::move(request), fire};
        } else {
            state_.pending.push_back({std::move(request), fire});
        }
        releaseCopiesLocked(replaced);
        saveLocked();
    }
    // arm() may only run on the main actor, and add() can be called from any thread.
    rearmLater();
    return {};
}

void LocalUserNotificationCenter::rearmLater() {
    // Posted because timer_ and running_ are main-actor-only, while callers run on the executor,
    // the pool or any thread.
    runtime::MainActor::post([weak = weak_from_this()] {
        if (auto self = weak.lock()) self->arm();
    });
}

std::vector<NotificationRequest> LocalUserNotificationCenter::pendingRequests() {
    std::lock_guard lock(mutex_);
    std::vector<NotificationRequest> requests;
    for (const auto& entry : state_.pending) requests.push_back(entry.request);
    return requests;
}

void LocalUserNotificationCenter::removePending(const std::vector<std::string>& identifiers) {
    // Only pending requests are affected; notifications already on screen stay.
    std::lock_guard lock(mutex_);
    std::vector<NotificationAttachment> released;
    std::erase_if(state_.pending, [&](const PendingNotification& entry) {
        if (std::ranges::find(identifiers, entry.request.identifier) == identifiers.end()) return false;
        released.insert(released.end(), entry.request.content.attachments.begin(), entry.request.content.attachments.end());
        return true;
    });
    releaseCopiesLocked(released);
    saveLocked();
}

void LocalUserNotificationCenter::removeAllPending() {
    std::lock_guard lock(mutex_);
    std::vector<NotificationAttachment> released;
    for (const auto& entry : state_.pending)
        released.insert(released.end(), entry.request.content.attachments.begin(), entry.request.content.attachments.end());
    state_.pending.clear();
    releaseCopiesLocked(released);
    saveLocked();
}

void LocalUserNotificationCenter::removeDelivered(const std::vector<std::string>& identifiers) {
    // Closed after the lock is released, as in closeWithButtons().
    std::vector<std::uint32_t> closing;
    {
        std::lock_guard lock(mutex_);
        std::vector<NotificationAttachment> released;
        std::erase_if(state_.shown, [&](const ShownNotification& shown) {
            if (std::ranges::find(identifiers, shown.request.identifier) == identifiers.end()) return false;
            closing.push_back(shown.serverId);
            released.insert(released.end(), shown.request.content.attachments.begin(), shown.request.content.attachments.end());
            return true;
        });
        releaseCopiesLocked(released);
        saveLocked();
    }
    for (std::uint32_t id : closing) presenter_->close(id);
}

Expected<void> LocalUserNotificationCenter::setBadge(std::int64_t count) {
    Expected<void> saved;
    {
        std::lock_guard lock(mutex_);
        state_.badge = count;
        // Saved directly rather than through saveLocked(), so the caller gets the failure. The
        // presenter still shows the count if saving failed.
        saved = store_.save(state_);
    }
    presenter_->showBadge(count);
    return saved;
}

std::int64_t LocalUserNotificationCenter::badge() const {
    std::lock_guard lock(mutex_);
    return state_.badge;
}

std::vector<NotificationRequest> LocalUserNotificationCenter::shown() const {
    std::lock_guard lock(mutex_);
    std::vector<NotificationRequest> requests;
    for (const auto& entry : state_.shown) requests.push_back(entry.request);
    return requests;
}

bool LocalUserNotificationCenter::showing() const {
    std::lock_guard lock(mutex_);
    // Includes shows handed over whose id has not come back yet.
    return !state_.shown.empty() || !asked_.empty();
}

std::optional<WallTime> LocalUserNotificationCenter::nextFire() const {
    std::lock_guard lock(mutex_);
    return nextAttemptLocked();
}

std::vector<NotificationAction> LocalUserNotificationCenter::actionsFor(const NotificationRequest& request) const {
    // The first category with the request's identifier decides the buttons. No match gives no
    // buttons, and closeWithButtons() then leaves the notification on screen.
    for (const auto& category : state_.categories)
        if (category.identifier == request.content.categoryIdentifier) return category.actions;
    return {};
}

void LocalUserNotificationCenter::saveLocked() {
    // A failure is only logged; the in-memory state stays as changed and is written again at the
    // next save.
    if (auto saved = store_.save(state_); !saved)
        Log::error(kLocalUserNotificationCenterLog, "notifications: cannot write " + store_.file().string() + ": " + saved.error().message);
}

void LocalUserNotificationCenter::releaseCopiesLocked(const std::vector<NotificationAttachment>& attachments) {
    for (const auto& attachment : attachments) {
        // Only our own copies; a file elsewhere is the caller's.
        if (attachment.file.parent_path() != copies_) continue;
        const bool used = std::any_of(state_.pending.begin(), state_.pending.end(),
                                      [&](const PendingNotification& p) { return refersTo(p.request, attachment.file); }) ||
                          std::any_of(state_.shown.begin(), state_.shown.end(),
                                      [&](const ShownNotification& s) { return refersTo(s.request, attachment.file); });
        if (used) continue;
        std::error_code error;
        // Errors are ignored; a copy already gone is not an error here.
        std::filesystem::remove(attachment.file, error);
    }
}

}  // namespace velmarin::platform
