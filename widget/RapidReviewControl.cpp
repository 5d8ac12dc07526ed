/*
 * Builds the rapid-review control: a static control of this kind whose button runs
 * LaunchRapidIntent, which only returns the rapid-review URL for the system to open.
 */
#include "RapidReviewControl.h"

namespace velmarin {

intents::IntentResult LaunchRapidIntent::perform() const { return {.openURL = "velmarin://rapid"}; }

widgets::StaticControlConfiguration RapidReviewControl::body() {
    return widgets::StaticControlConfiguration(std::string(kind), intents::AnyIntent::of(LaunchRapidIntent{}), "Lướt nhanh",
                                               "forward.frame.fill")
        .displayName("Lướt nhanh")
        .description("Bắt đầu duyệt từ vựng tự động.");
}

}  // namespace velmarin
