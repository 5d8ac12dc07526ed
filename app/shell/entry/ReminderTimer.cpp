/*
 * Keeps the systemd user timer in step with the passive-learning setting. follow() queues an
 * install or a removal on a serial executor, so steps run one at a time, in the order asked, away
 * from the caller. Each step works on copies of the program path and the timer.
 */
#include "shell/entry/ReminderTimer.h"

#include <cstdlib>

#include "ReminderUnits.h"
#include "passive/PassiveConfigStore.h"
#include "system/Log.h"
#include "system/notifications/NotificationCenter.h"

namespace velmarin {

std::unique_ptr<ReminderTimer> ReminderTimer::forThisProgram() {
    // A non-empty VELMARIN_HOME means no timer at all; an empty value counts as unset.
    if (const char* home = std::getenv("VELMARIN_HOME"); home && *home) return nullptr;
    std::error_code error;
    auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        platform::Log::error("timer", "the program's own path is unknown: " + error.message());
        return nullptr;
    }
    return std::make_unique<ReminderTimer>(std::move(program), platform::UserTimer(kName));
}

ReminderTimer::~ReminderTimer() {
    if (observer_) platform::NotificationCenter::defaultCenter().removeObserver(observer_);
}

// Applies the current value at once, then registers a single observer; a second call only
// reapplies the value.
void ReminderTimer::followPassiveLearning(std::shared_ptr<platform::DefaultsStore> defaults) {
    follow(PassiveConfigStore::load(*defaults).enabled);
    if (observer_) return;
    // The observer uses this, and the destructor removes it; the lambda's copy of defaults keeps
    // the store alive.
    observer_ = platform::NotificationCenter::defaultCenter().addObserver(
        PassiveConfigStore::changedNotification,
        [this, defaults](const platform::Notification&) { follow(PassiveConfigStore::load(*defaults).enabled); });
}

Expected<ReminderTimer::Units> ReminderTimer::units(const std::filesystem::path& program) {
    std::vector<std::pair<std::string, std::string>> environment;
    // Only absolute values, those starting with '/', are handed to the service; relative or empty
    // ones are left out.
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME"})
        if (const char* value = std::getenv(name); value && *value == '/') environment.emplace_back(name, value);
    auto service = platform::UserTimer::fill(kReminderServiceTemplate, {program.string(), "deliver"}, environment);
    if (!service) return tl::unexpected(service.error());
    auto timer = platform::UserTimer::fill(kReminderTimerTemplate, {}, {});
    if (!timer) return tl::unexpected(timer.error());
    return Units{std::move(*service), std::move(*timer)};
}

void ReminderTimer::follow(bool passiveOn) {
    // Captured by value, so a queued step never reads this object's members.
    steps_->submit([program = program_, timer = timer_, passiveOn]() mutable {
        Expected<void> done;
        if (passiveOn) {
            auto texts = units(program);
            done = texts ? timer.install(texts->service, texts->timer) : Expected<void>(tl::unexpected(texts.error()));
        } else {
            done = timer.remove();
        }
        // A failure is only logged; the next change of the setting queues a fresh attempt.
        if (!done) platform::Log::error("timer", std::string(passiveOn ? "the reminder timer was not installed: " : "the reminder timer was not removed: ") +
                                                      done.error().message);
    });
}

}  // namespace velmarin
