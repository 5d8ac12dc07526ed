/*
 * Builds the two full-screen fallbacks a game shows instead of its board, each identified by the
 * caller's prefix.
 */
#include "screens/games/GameLoadFailed.h"

#include "shell/design/VLTheme.h"

namespace velmarin {

using namespace ui;

View gameLoadFailedView(const std::string& title, const std::string& message, std::function<void()> retry,
                        const std::string& prefix) {
    // The retry closure is moved into the button. For example, the prefix "connect" gives
    // "connect-retry" and "connect-error".
    return VStack({.spacing = VLSpacing::md}, {
        ContentUnavailableView(title, "wifi.slash", message),
        Button("Thử lại", std::move(retry)).modifier(vlGlassButton()).accessibilityIdentifier(prefix + "-retry"),
    })
        .padding(VLSpacing::md)
        .frame({.maxWidth = infinity, .maxHeight = infinity})
        .accessibilityIdentifier(prefix + "-error");
}

// There is no button here, because retrying the same lesson would hit the same shortage.
View gameShortageView(const std::string& message, const std::string& prefix) {
    return ContentUnavailableView("Chưa đủ nội dung", "text.book.closed", message)
        .padding(VLSpacing::md)
        .frame({.maxWidth = infinity, .maxHeight = infinity})
        .accessibilityIdentifier(prefix + "-shortage");
}

}  // namespace velmarin
