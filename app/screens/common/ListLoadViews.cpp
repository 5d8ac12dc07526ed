/*
 * Builds the shared loading view and load-failure view, each filling all the space it is offered.
 * It also wraps a row's destination so that leaving it calls the list's reload.
 */
#include "screens/common/ListLoadViews.h"

#include "shell/design/VLTheme.h"

namespace velmarin {

using namespace ui;

View loadProgressView(const std::string& text) {
    return VStack({.spacing = VLSpacing::sm}, {
               ProgressView(),
               Text(text).font(VLType::caption).foregroundStyle(VLColor::inkSubtle),
           })
        .frame({.maxWidth = infinity, .maxHeight = infinity});
}

View loadFailedView(const std::string& title, const std::string& description, std::function<void()> retry,
                    const std::string& retryId) {
    return ContentUnavailableView(title, "wifi.slash", description,
                                  {Button("Thử lại", std::move(retry)).modifier(vlGlassButton()).accessibilityIdentifier(retryId)})
        .frame({.maxWidth = infinity, .maxHeight = infinity});
}

// `reload` runs when the destination disappears, so the list loads again on the way back.
View reloadingOnReturn(View destination, std::function<void()> reload) {
    return std::move(destination).onDisappear(std::move(reload));
}

}  // namespace velmarin
