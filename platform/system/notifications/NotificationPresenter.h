#pragma once
// NotificationPresenter: what puts a notification on the screen and reports what the learner did with
// it. The local centre decides what to show and when; a presenter only shows, closes and reports.
//   show(request, actions, replacesId)  puts the notification up with these buttons (plus a tap on the
//                                       notification itself); replacesId, when not 0, is a notification
//                                       of ours on screen to replace in place. Answers the screen's id.
//   close(id)                           takes a notification of ours off the screen
//   serviceRuns()                       whether anything can show notifications now
//   showBadge(count)                    the count on the program's launcher (none shown at 0); a
//                                       launcher that is not there is no failure
//   setEvents(handler)                  the handler hears of button presses and taps (action, with the
//                                       action's identifier, "default" for a tap) and of closing (closed,
//                                       with the reason: 1 expired, 2 closed by the learner, 3 closed by
//                                       us, 4 other), on a thread of the presenter's
// Thread safety: any thread.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "system/Error.h"
#include "system/notifications/UserNotification.h"

namespace velmarin::platform {

inline constexpr const char* kPresenterTapAction = "default";
inline constexpr std::uint32_t kClosedByLearner = 2;

struct PresenterEvent {
    enum class Kind { action, closed } kind = Kind::action;
    std::uint32_t id = 0;
    std::string actionKey;    // for action
    std::uint32_t reason = 0;  // for closed
};

class NotificationPresenter {
public:
    using Events = std::function<void(const PresenterEvent&)>;
    virtual ~NotificationPresenter() = default;

    virtual bool serviceRuns() = 0;
    virtual Expected<std::uint32_t> show(const NotificationRequest& request, const std::vector<NotificationAction>& actions,
                                         std::uint32_t replacesId) = 0;
    virtual void close(std::uint32_t id) = 0;
    virtual void showBadge(std::int64_t count) = 0;
    virtual void setEvents(Events events) = 0;
};

}  // namespace velmarin::platform
