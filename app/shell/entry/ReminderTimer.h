#pragma once
// ReminderTimer: Velmarin's reminders while it is closed, as the systemd user timer "velmarin-reminders"
// (platform::UserTimer) whose one-shot service runs `<this program> deliver` (ReminderDelivery). Its
// units are made from the templates in app/ (compiled in) with the program's own path and the data and
// settings folders it reads (XDG_DATA_HOME and XDG_CONFIG_HOME, when set), so the delivery reads the
// same schedule, settings and widget queue. follow(on) installs it while passive learning is on and
// removes it when it is off, in the order called, off the main actor; a failure is logged.
// followPassiveLearning() follows the stored setting: as it stands now (a first start installs the
// timer), then at every change, until the object goes.
// A program run with VELMARIN_HOME keeps every file under that folder, and the user manager's units
// cannot live there: it installs no timer (forThisProgram() is none), and the catch-up at its next
// start stays its rule.
// Thread safety: main actor; the setting's changes may come from any thread.

#include <filesystem>
#include <memory>

#include "runtime/BackgroundPool.h"
#include "system/DefaultsStore.h"
#include "system/Error.h"
#include "system/background/UserTimer.h"

namespace velmarin {

class ReminderTimer {
public:
    static constexpr const char* kName = "velmarin-reminders";

    ReminderTimer(std::filesystem::path program, platform::UserTimer timer) : program_(std::move(program)), timer_(std::move(timer)) {}
    ~ReminderTimer();
    ReminderTimer(const ReminderTimer&) = delete;
    ReminderTimer& operator=(const ReminderTimer&) = delete;
    static std::unique_ptr<ReminderTimer> forThisProgram();

    // The two units' texts for `program` with the folders of this process's environment.
    struct Units {
        std::string service, timer;
    };
    static Expected<Units> units(const std::filesystem::path& program);

    void follow(bool passiveOn);
    void followPassiveLearning(std::shared_ptr<platform::DefaultsStore> defaults);

private:
    std::filesystem::path program_;
    platform::UserTimer timer_;
    std::shared_ptr<runtime::SerialExecutor> steps_ = std::make_shared<runtime::SerialExecutor>();
    std::uint64_t observer_ = 0;
};

}  // namespace velmarin
