/*
 * Watches the generations file and turns each change against the last copy read into one
 * WidgetReload: all when the all generation moved, else the kinds whose generation is new or
 * different.
 */
#include "widgets/WidgetReloadWatcher.h"

namespace velmarin::platform {

WidgetReloadWatcher::WidgetReloadWatcher(std::filesystem::path file, std::function<void(const WidgetReload&)> onReload,
                                         std::chrono::milliseconds pollInterval)
    : file_(std::move(file)),
      onReload_(std::move(onReload)),
      watcher_({.folder = file_.parent_path(),
                .relevant = [name = file_.filename().string()](std::string_view changed) { return changed == name; },
                .check = [this] { check(); },
                .pollInterval = pollInterval,
                .removals = false,
                .checkAtStart = false,
                .logCategory = "widgets"}) {}

WidgetReloadWatcher::~WidgetReloadWatcher() { stop(); }

Expected<WidgetReloadWatcher::Mode> WidgetReloadWatcher::start(Mode mode) {
    // An unreadable file at start leaves seen_ at its default, and the first readable change is
    // compared against that.
    if (auto baseline = readWidgetReloads(file_)) seen_ = *baseline;
    return watcher_.start(mode);
}

void WidgetReloadWatcher::stop() { watcher_.stop(); }

void WidgetReloadWatcher::check() {
    auto now = readWidgetReloads(file_);
    if (!now || *now == seen_) return;
    WidgetReload reload;
    reload.all = now->all != seen_.all;
    if (!reload.all) {
        for (const auto& [kind, generation] : now->kinds) {
            auto before = seen_.kinds.find(kind);
            // Kinds dropped from the file are not reported; a change that only removes kinds
            // updates seen_ without calling onReload.
            if (before == seen_.kinds.end() || before->second != generation) reload.kinds.push_back(kind);
        }
    }
    seen_ = std::move(*now);
    if (reload.all || !reload.kinds.empty()) onReload_(reload);
}

}  // namespace velmarin::platform
