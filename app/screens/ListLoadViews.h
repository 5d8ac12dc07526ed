#pragma once
// ListLoadViews: what the reading, dialogue and listening lists (and the word look-up sheet, the
// worksheet preview and the timed games) show while a load runs or after one failed: a spinner over its progress text, and the content-unavailable view
// with the symbol "wifi.slash" and one "Thử lại" button in the glass button style.
// Main actor only.

#include <functional>
#include <string>

#include "ui/Views.h"

namespace velmarin {

ui::View loadProgressView(const std::string& text);
// `title` over `description`; `retry` runs on a tap of "Thử lại" (identifier `retryId`).
ui::View loadFailedView(const std::string& title, const std::string& description, std::function<void()> retry,
                        const std::string& retryId);

}  // namespace velmarin
