#pragma once
// RapidReviewControl: a control with one button that opens the application at its rapid review.
// LaunchRapidIntent, its action, does nothing itself but hand the system "velmarin://rapid" to open,
// which starts the application or switches the running one to that section.
// Thread safety: values; perform() from any thread.

#include <string_view>
#include <vector>

#include "system/intents/Intent.h"
#include "widgets/WidgetConfiguration.h"

namespace velmarin {

struct LaunchRapidIntent {
    static constexpr std::string_view name = "LaunchRapidIntent";
    static constexpr std::string_view title = "Lướt nhanh";
    static constexpr bool openAppWhenRun = false;

    static std::vector<intents::IntentParameter> parameters() { return {}; }
    static LaunchRapidIntent fromParameters(const intents::ParameterValues&) { return {}; }
    intents::ParameterValues parameterValues() const { return {}; }
    intents::IntentResult perform() const;
};

struct RapidReviewControl {
    static constexpr std::string_view kind = "app.velmarin.rapidControl";
    static widgets::StaticControlConfiguration body();
};

}  // namespace velmarin
