/*
 * Mirrors each running rapid-review activity as one desktop notification. show() decodes each
 * activity, replaces its earlier notification or creates one, and closes the notifications of
 * activities that are gone, then records activity id to notification id in shown_. Tap events from
 * the presenter's thread read shown_ under mutex_.
 */
#include "RapidReviewNotification.h"

#include "RapidReviewLiveActivity.h"
#include "system/Log.h"

namespace velmarin {

RapidReviewNotification::RapidReviewNotification(std::shared_ptr<platform::NotificationPresenter> presenter, Opener opener)
    : presenter_(std::move(presenter)), opener_(std::move(opener)) {
    // The handler captures this, which is why the destructor clears it; taps on notifications not
    // in shown_ are ignored.
    presenter_->setEvents([this](const platform::PresenterEvent& event) {
        if (event.kind != platform::PresenterEvent::Kind::action || event.actionKey != platform::kPresenterTapAction) return;
        bool ours = false;
        {
            std::lock_guard lock(mutex_);
            for (const auto& [activity, id] : shown_) ours = ours || id == event.id;
        }
        if (ours) opener_(std::string(RapidReviewLiveActivity::kURL));
    });
}

RapidReviewNotification::~RapidReviewNotification() { presenter_->setEvents({}); }

platform::NotificationContent RapidReviewNotification::content(const RapidReviewAttributes& attributes,
                                                                const RapidReviewAttributes::ContentState& state) {
    platform::NotificationContent content;
    content.title = attributes.deckTitle + (state.paused ? " ⏸" : "");
    content.body = state.expression + "  " + RapidReviewLiveActivity::counter(state) + "\n";
    if (state.reading != state.expression) content.body += state.reading + "\n";
    content.body += state.meaning;
    return content;
}

void RapidReviewNotification::show(const std::vector<platform::LiveActivity>& running) {
    // A copy is taken, so the presenter calls below run without holding mutex_ and the tap handler
    // is not blocked.
    std::map<std::string, std::uint32_t> before;
    {
        std::lock_guard lock(mutex_);
        before = shown_;
    }
    std::map<std::string, std::uint32_t> now;
    for (const auto& activity : running) {
        if (activity.type != RapidReviewAttributes::kType) continue;
        auto attributes = RapidReviewAttributes::fromJson(activity.attributes);
        auto state = RapidReviewAttributes::ContentState::fromJson(activity.content);
        if (!attributes || !state) continue;  // the board logs what it cannot draw
        const auto previous = before.find(activity.id);
        // Zero when this activity had no notification yet; otherwise the earlier one is replaced
        // in place.
        const std::uint32_t replaces = previous == before.end() ? 0 : previous->second;
        platform::NotificationRequest request{"rapid-review-" + activity.id, content(*attributes, *state), {}};
        auto shown = presenter_->show(request, {}, replaces);
        if (!shown) {
            // Said once until a notification shows again: without a notification service every update fails.
            if (!failing_) platform::Log::error("widgets", "rapid review notification not shown: " + shown.error().message);
            failing_ = true;
            // On failure the old id is kept, so the existing notification is still replaced next
            // time and is not closed below.
            if (replaces) now[activity.id] = replaces;
            continue;
        }
        failing_ = false;
        now[activity.id] = *shown;
    }
    // This closes the notifications of activities that ended, that no longer decode, or whose
    // first show failed.
    for (const auto& [activity, id] : before)
        if (!now.contains(activity)) presenter_->close(id);
    std::lock_guard lock(mutex_);
    shown_ = std::move(now);
}

}  // namespace velmarin
