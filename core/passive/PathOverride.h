#pragma once
// PathOverride: a file path that tests set in place of an app-group file's own (the snapshot, the
// widget-rating queue), read by any thread. Thread safety: any thread (a mutex).

#include <filesystem>
#include <mutex>
#include <optional>

namespace velmarin {

class PathOverride {
public:
    void set(std::optional<std::filesystem::path> path) {
        std::lock_guard lock(mutex_);
        path_ = std::move(path);
    }
    std::optional<std::filesystem::path> get() const {
        std::lock_guard lock(mutex_);
        return path_;
    }

private:
    mutable std::mutex mutex_;
    std::optional<std::filesystem::path> path_;  // Guarded by mutex_.
};

}  // namespace velmarin
