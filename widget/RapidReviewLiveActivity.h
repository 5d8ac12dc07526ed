#pragma once
// RapidReviewLiveActivity: how the rapid review running in the application is drawn as a live
// activity: the card panel on the lock screen (deck title with a pause mark while paused, the reading
// when it differs from the expression, the meaning, the expression large, the counter "3/20"), and the
// island: deck title, reading and meaning leading, the counter and the marked count trailing, the
// expression at the bottom; the expression and the counter when compact; the expression when minimal.
// The island opens "velmarin://rapid". The extension only draws; the application drives the activity.
// Thread safety: values; views on the main actor.

#include <string>
#include <string_view>

#include "passive/RapidReviewAttributes.h"
#include "widgets/ActivityConfiguration.h"

namespace velmarin {

struct RapidReviewLiveActivity {
    static constexpr std::string_view kURL = "velmarin://rapid";

    static widgets::ActivityConfiguration body();
    // The presentations of one state, as the configuration draws them.
    static widgets::ActivityPresentations presentations(const widgets::ActivityViewContext<RapidReviewAttributes>& context);
    // index + 1, "/", total.
    static std::string counter(const RapidReviewAttributes::ContentState& state);
};

}  // namespace velmarin
