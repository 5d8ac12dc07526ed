#pragma once
// ActivityWatcher: the drawing side of FileActivityCenter: watches the activities folder and hands
// over every running activity (FileActivityCenter::all) whenever one was requested, updated or ended.
// The first list, right after start, is whatever is running then (so activities a process left behind
// are drawn). A change that leaves every id, state and sequence as it was is not reported.
// It watches the folder with inotify; where inotify cannot be had it reads the folder every
// `pollInterval` instead.
// Thread safety: construct, start, stop and destroy on one thread; onChange runs on the watcher's own
// thread, one call at a time.

#include <chrono>
#include <functional>
#include <optional>
#include <tuple>
#include <vector>

#include "system/FolderWatcher.h"
#include "system/activities/ActivityCenter.h"

namespace velmarin::platform {

class ActivityWatcher {
public:
    using Mode = FolderWatcher::Mode;

    ActivityWatcher(std::filesystem::path groupFolder, std::function<void(std::vector<LiveActivity>)> onChange,
                    std::chrono::milliseconds pollInterval = std::chrono::seconds(1));
    ~ActivityWatcher();
    ActivityWatcher(const ActivityWatcher&) = delete;
    ActivityWatcher& operator=(const ActivityWatcher&) = delete;

    Expected<Mode> start(Mode mode = Mode::inotify);
    void stop();

private:
    using Seen = std::vector<std::tuple<std::string, ActivityState, std::int64_t>>;

    void check();

    const FileActivityCenter center_;
    const std::function<void(std::vector<LiveActivity>)> onChange_;
    std::optional<Seen> seen_;  // the watcher thread's; none before the first list
    FolderWatcher watcher_;
};

}  // namespace velmarin::platform
