#pragma once
// SettingsView: the root screen of the settings section: the signed-in account and the sign-out
// button, the state of the sync with a button that syncs at once, the way into the passive-learning
// settings and the daily reminder switch, the gloss language, and the application's version. It keeps
// no state: every value is read from AppModel (or the reminder switch) and every control writes back
// at once; the tasks it starts (sign-out, sync, reminder) run to their end even when it goes away.
// The reminder switch is the environment's ReviewReminder (none: no switch); the reminder is updated
// through the environment's PassiveLearning (none: only the switch moves).
// Thread safety: main actor only.

#include <optional>
#include <string>

#include "appmodel/AppModel.h"
#include "ui/Views.h"

namespace velmarin {

struct SettingsView {
    static constexpr const char* kVersion = "0.1.0";

    ui::View body() const;

    // The second line of the sync row: pending changes, the last sync's time, the offline deck,
    // joined by " · "; "Tiến trình học đồng bộ giữa các thiết bị" when there is nothing to say.
    static std::string syncDetail(std::int64_t pendingSyncCount, const std::optional<runtime::WallTime>& lastSyncedAt,
                                  bool isOfflineDeck);
    // A time of day as the learner's locale writes it short: hours and minutes, 24-hour ("14:05").
    static std::string shortTime(runtime::WallTime time);

private:
    // Every section's header: micro, semibold, subtle ink, tracked 1.2 points.
    static ui::View sectionHeader(const std::string& title);
    ui::View accountRow(AppModel& app) const;
    ui::View syncRow(AppModel& app) const;
};

}  // namespace velmarin
