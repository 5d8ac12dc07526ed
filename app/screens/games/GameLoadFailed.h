#pragma once
// gameLoadFailedView: what a board game (kanji connect, karuta) shows when its load failed: the
// content-unavailable view with "wifi.slash", its title and the load's message, and "Thử lại" in the
// glass button style under it, padded 16 and filling the screen. The view is identified
// "<prefix>-error", the button "<prefix>-retry". Main actor only.

#include <functional>
#include <string>

#include "ui/Views.h"

namespace velmarin {

ui::View gameLoadFailedView(const std::string& title, const std::string& message, std::function<void()> retry,
                            const std::string& prefix);
// What it shows when the lesson picked holds too little to play: no network failure, so a book rather
// than "wifi.slash" and no "Thử lại" (the same lesson would give the same); the toolbar's lesson button
// picks another. Identified "<prefix>-shortage".
ui::View gameShortageView(const std::string& message, const std::string& prefix);

}  // namespace velmarin
