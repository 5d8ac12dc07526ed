#pragma once
// The application's intents: three open a section (the system then opens the link, which brings the
// application forward there) and DueCountIntent answers how many cards the last passive snapshot holds
// (every card of it, due this moment or not; none without a readable snapshot), without opening it.
// VelmarinShortcuts publishes the four, with their phrases, for the shortcut and voice surfaces.
// Thread safety: values; perform() from any thread (it reads the snapshot file at most).

#include <string_view>
#include <vector>

#include "system/intents/AppShortcut.h"
#include "system/intents/Intent.h"
#include "system/intents/IntentRegistry.h"
#include "ui/Style.h"

namespace velmarin {

// An intent with no parameters that opens one of the application's links.
template <class Self>
struct OpenLinkIntent {
    static constexpr bool openAppWhenRun = true;
    static std::vector<intents::IntentParameter> parameters() { return {}; }
    static Self fromParameters(const intents::ParameterValues&) { return {}; }
    intents::ParameterValues parameterValues() const { return {}; }
    intents::IntentResult perform() const { return {.openURL = std::string(Self::url)}; }
};

struct OpenStudyIntent : OpenLinkIntent<OpenStudyIntent> {
    static constexpr std::string_view name = "OpenStudyIntent";
    static constexpr std::string_view title = "Ôn tập";
    static constexpr std::string_view url = "velmarin://study";
};

struct OpenRapidIntent : OpenLinkIntent<OpenRapidIntent> {
    static constexpr std::string_view name = "OpenRapidIntent";
    static constexpr std::string_view title = "Lướt nhanh";
    static constexpr std::string_view url = "velmarin://rapid";
};

struct OpenSavedIntent : OpenLinkIntent<OpenSavedIntent> {
    static constexpr std::string_view name = "OpenSavedIntent";
    static constexpr std::string_view title = "Mở Đã lưu";
    static constexpr std::string_view url = "velmarin://saved";
};

struct DueCountIntent {
    static constexpr std::string_view name = "DueCountIntent";
    static constexpr std::string_view title = "Số thẻ đến hạn";
    static constexpr bool openAppWhenRun = false;
    static std::vector<intents::IntentParameter> parameters() { return {}; }
    static DueCountIntent fromParameters(const intents::ParameterValues&) { return {}; }
    intents::ParameterValues parameterValues() const { return {}; }
    intents::IntentResult perform() const;
};

struct VelmarinShortcuts {
    // The name the system shows the application under; every phrase ends with it.
    static constexpr std::string_view applicationName = "Velmarin";
    static ui::Color shortcutTileColor();
    static std::vector<intents::AppShortcut> appShortcuts();
};

// The four intents by name, for `velmarin intent NAME`.
intents::IntentRegistry velmarinIntents();

}  // namespace velmarin
