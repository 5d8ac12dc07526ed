#pragma once
// ListLoadViews: what a screen that loads shows while its load runs (the one loading view: a spinner
// over its progress text, so a sighted learner reads what is awaited) or after a list's load failed:
// the content-unavailable view with the symbol "wifi.slash" and one "Thử lại" button in the glass
// button style; and a row's destination that loads its list again when left.
// Main actor only.

#include <functional>
#include <string>

#include "ui/Views.h"

namespace velmarin {

ui::View loadProgressView(const std::string& text);
// `title` over `description`; `retry` runs on a tap of "Thử lại" (identifier `retryId`).
ui::View loadFailedView(const std::string& title, const std::string& description, std::function<void()> retry,
                        const std::string& retryId);
// A list row's destination that loads the list again (`reload`) when it is left: back on the list the
// learner sees it as the server has it now, as every screen shows its data afresh on coming into view.
ui::View reloadingOnReturn(ui::View destination, std::function<void()> reload);

}  // namespace velmarin
