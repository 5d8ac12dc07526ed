#include "shell/components/IconButton.h"

namespace velmarin {

using namespace ui;

View iconButton(View image, std::function<void()> action, std::string label) {
    // The image is framed to at least 44 by 44 points, and the whole rectangle takes taps, not
    // only the drawn symbol.
    return Button(std::move(image).frame({.minWidth = 44, .minHeight = 44}).contentShape(Rectangle()), std::move(action))
        .buttonStyle(BuiltinButtonStyle::plain)
        .accessibilityLabel(std::move(label));
}

}  // namespace velmarin
