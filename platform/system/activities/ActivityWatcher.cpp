/*
 * Turns folder events into lists of running activities: the FolderWatcher calls check on each
 * relevant change, and check rereads every file through FileActivityCenter::all and reports only
 * when some id, state or sequence differs from the last report.
 */
#include "system/activities/ActivityWatcher.h"

namespace velmarin::platform {

// The watcher uses center_.folder() and captures this, so center_ must already be built; the
// header declares it before watcher_.
ActivityWatcher::ActivityWatcher(std::filesystem::path groupFolder, std::function<void(std::vector<LiveActivity>)> onChange,
                                 std::chrono::milliseconds pollInterval)
    : center_(std::move(groupFolder)),
      onChange_(std::move(onChange)),
      // Temporary files of atomic writes are not activities; their rename into place is.
      watcher_({.folder = center_.folder(),
                .relevant = [](std::string_view name) { return name.ends_with(".json"); },
                .check = [this] { check(); },
                .pollInterval = pollInterval,
                .removals = true,
                .checkAtStart = true,
                .logCategory = "activities"}) {}

ActivityWatcher::~ActivityWatcher() { stop(); }

Expected<ActivityWatcher::Mode> ActivityWatcher::start(Mode mode) {
    // Forgetting the last list makes the first check after each start report, even with nothing
    // changed.
    seen_.reset();
    return watcher_.start(mode);
}

void ActivityWatcher::stop() { watcher_.stop(); }

void ActivityWatcher::check() {
    auto running = center_.all();
    Seen now;
    for (const auto& activity : running) now.emplace_back(activity.id, activity.state, activity.sequence);
    if (seen_ == now) return;
    seen_ = std::move(now);
    onChange_(std::move(running));
}

}  // namespace velmarin::platform
