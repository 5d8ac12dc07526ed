#pragma once
// PassiveSettingsView: how passive learning brings due cards as notifications: on or off, the
// interval, the daily maximum, the hours of the day, and what a card's notification shows. It edits
// one PassiveConfig, read from the environment's defaults store (required) when the screen's state is
// created, and saves it there through PassiveConfigStore at every change (each change one save and
// one change notification; nothing is saved before the learner changes something). Each time it comes
// on screen it checks the notification permission through the environment's PassiveNotifier (none:
// no check), asking for it when needed, and warns when it is missing. Thread safety: main actor only.

#include <cstdint>
#include <string>

#include "passive/PassiveConfig.h"
#include "shell/ScreenLifetime.h"
#include "ui/Views.h"

namespace velmarin {

struct PassiveSettingsView {
    // The interval choices, in seconds.
    static constexpr std::int64_t kIntervals[] = {10, 20, 30, 45, 60, 120, 300, 600, 900, 1800, 3600, 7200};

    struct State : ScreenLifetime {
        PassiveConfig config = loadConfig();
        bool notifAuthorized = true;
    };

    ui::View body(State& s) const;

    // "Mỗi 45 giây", "Mỗi 2 phút", "Mỗi 1 phút 30 giây", "Mỗi 1 giờ".
    static std::string intervalLabel(std::int64_t seconds);

private:
    static PassiveConfig loadConfig();
};

}  // namespace velmarin
