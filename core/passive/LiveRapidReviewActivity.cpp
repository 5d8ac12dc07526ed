/*
 * Keeps the id of at most one live activity in activity_. update() requests a new activity
 * directly on the calling thread, while content updates and endings are queued on serial_.
 * endLater() copies the id into its job, so clearing or replacing activity_ later does not change
 * what gets ended.
 */
#include "passive/LiveRapidReviewActivity.h"

#include <nlohmann/json.hpp>

#include "passive/RapidReviewAttributes.h"
#include "system/Log.h"

namespace velmarin {

using platform::ActivityState;
using platform::Log;

LiveRapidReviewActivity::LiveRapidReviewActivity(platform::ActivityCenter& center, Serial serial)
    : center_(center), serial_(std::move(serial)) {
    for (const auto& left : center_.activities(RapidReviewAttributes::kType)) endLater(left.id);
}

LiveRapidReviewActivity::~LiveRapidReviewActivity() { end(); }

bool LiveRapidReviewActivity::isActive() const {
    return activity_ && center_.state(*activity_) == ActivityState::active;
}

void LiveRapidReviewActivity::update(const std::string& deckTitle, const Card& card, std::int64_t index, std::int64_t total,
                                     std::int64_t marked, bool paused) {
    if (!center_.activitiesEnabled()) return;
    const RapidReviewAttributes::ContentState state{card.expression, card.reading, card.meaning, index, total, marked, paused};

    const auto held = activity_ ? center_.state(*activity_) : std::nullopt;
    if (held == ActivityState::active) {
        // The id and the content are copied into the job; only the centre is captured by
        // reference.
        serial_([&center = center_, id = *activity_, content = state.toJson()]() mutable {
            if (auto sent = center.update(id, std::move(content)); !sent)
                Log::error("activities", "rapid review not updated: " + sent.error().message);
        });
        return;
    }
    // Pending or stale would stay on screen beside the new one.
    if (held == ActivityState::pending || held == ActivityState::stale) endLater(*activity_);

    auto requested = center_.request(RapidReviewAttributes::kType, RapidReviewAttributes{deckTitle}.toJson(), state.toJson());
    if (!requested) {
        Log::error("activities", "rapid review not shown: " + requested.error().message);
        activity_.reset();
        return;
    }
    activity_ = std::move(*requested);
}

void LiveRapidReviewActivity::end() {
    // Moving out of an optional leaves it engaged with an emptied string, hence the reset before
    // the end is queued.
    auto boxed = std::move(activity_);
    activity_.reset();
    if (boxed) endLater(std::move(*boxed));
}

void LiveRapidReviewActivity::endLater(std::string id) {
    serial_([&center = center_, id = std::move(id)] {
        if (auto ended = center.end(id); !ended) Log::error("activities", "rapid review not ended: " + ended.error().message);
    });
}

}  // namespace velmarin
