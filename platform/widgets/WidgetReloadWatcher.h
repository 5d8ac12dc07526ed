#pragma once
// WidgetReloadWatcher: the widget host's side of WidgetCenter: watches "widget_reload.json" and tells
// which timelines to reload whenever generations move: every timeline when "all" moved, else the
// kinds whose generation moved (a kind seen for the first time counts as moved). What the file held
// when the watcher started is the baseline, not a reload.
// It watches the file's folder with inotify (a write lands as a rename into the folder); where inotify
// cannot be had it reads the file every `pollInterval` instead. An unreadable file is skipped until
// it reads again.
// Thread safety: construct, start, stop and destroy on one thread; onReload runs on the watcher's own
// thread, one call at a time.

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "system/Error.h"
#include "system/FolderWatcher.h"
#include "widgets/WidgetCenter.h"

namespace velmarin::platform {

struct WidgetReload {
    bool all = false;
    std::vector<std::string> kinds;  // moved kinds, by name; empty when `all`
};

class WidgetReloadWatcher {
public:
    using Mode = FolderWatcher::Mode;

    WidgetReloadWatcher(std::filesystem::path file, std::function<void(const WidgetReload&)> onReload,
                        std::chrono::milliseconds pollInterval = std::chrono::seconds(1));
    ~WidgetReloadWatcher();
    WidgetReloadWatcher(const WidgetReloadWatcher&) = delete;
    WidgetReloadWatcher& operator=(const WidgetReloadWatcher&) = delete;

    // Takes the baseline and starts watching; `mode` polling skips inotify. Answers the mode in use.
    Expected<Mode> start(Mode mode = Mode::inotify);
    void stop();

private:
    void check();

    const std::filesystem::path file_;
    const std::function<void(const WidgetReload&)> onReload_;
    WidgetReloadGenerations seen_;  // the watcher thread's, after start
    FolderWatcher watcher_;
};

}  // namespace velmarin::platform
