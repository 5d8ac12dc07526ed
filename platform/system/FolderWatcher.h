#pragma once
// FolderWatcher: runs `check` on a thread of its own whenever a file of `folder` whose name `relevant`
// accepts is written into place (an atomic write lands as a rename) or, with `removals`, goes away.
// It watches with inotify; where inotify cannot be had it runs `check` every `pollInterval` instead.
// With `checkAtStart`, `check` also runs once as the watch begins.
// Thread safety: construct, start, stop and destroy on one thread; `check` runs on the watcher's own
// thread, one call at a time.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "system/Error.h"

namespace velmarin::platform {

class FolderWatcher {
public:
    enum class Mode { inotify, polling };

    struct Options {
        std::filesystem::path folder;
        std::function<bool(std::string_view name)> relevant;
        std::function<void()> check;
        std::chrono::milliseconds pollInterval = std::chrono::seconds(1);
        bool removals = false;
        bool checkAtStart = false;
        std::string logCategory;  // for the line saying inotify is unavailable
    };

    explicit FolderWatcher(Options options) : options_(std::move(options)) {}
    ~FolderWatcher();
    FolderWatcher(const FolderWatcher&) = delete;
    FolderWatcher& operator=(const FolderWatcher&) = delete;

    // Makes the folder when it is missing and starts watching; `mode` polling skips inotify. Answers the
    // mode in use.
    Expected<Mode> start(Mode mode = Mode::inotify);
    void stop();

private:
    void watchWithInotify(int inotify, int wake);
    void poll();

    const Options options_;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
    int wakePipe_[2] = {-1, -1};
    std::thread thread_;
};

}  // namespace velmarin::platform
