#pragma once
// WidgetCenter: how the application asks the widget host to draw its widgets again: every timeline,
// or those of one widget kind. Reloads report nothing and never fail for the caller.
//
// FileWidgetCenter (the program's): each reload bumps a generation in "widget_reload.json" in the
// app-group folder, read-modified-written under platform::FileLock and replaced atomically:
//   {"all": <reloads of every timeline>, "kinds": {"<kind>": <reloads of that kind>, …}}
// The widget host watches the file (WidgetReloadWatcher.h) and reloads what moved. A file that does
// not parse is moved aside (logged) and counting starts again from nothing; a failed write is logged.
// RecordingWidgetCenter (tests) counts the reloads.
// Thread safety: any thread.

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "system/Error.h"

namespace velmarin::platform {

class WidgetCenter {
public:
    virtual ~WidgetCenter() = default;
    virtual void reloadAllTimelines() = 0;
    virtual void reloadTimelines(std::string_view kind) = 0;
};

struct WidgetReloadGenerations {
    std::int64_t all = 0;
    std::map<std::string, std::int64_t, std::less<>> kinds;
    friend bool operator==(const WidgetReloadGenerations&, const WidgetReloadGenerations&) = default;
};

// The generations in the file; all zero when it is missing. An error when it cannot be read or parsed.
Expected<WidgetReloadGenerations> readWidgetReloads(const std::filesystem::path& file);
// "widget_reload.json" in the app-group folder.
std::filesystem::path defaultWidgetReloadFile();

class FileWidgetCenter final : public WidgetCenter {
public:
    explicit FileWidgetCenter(std::filesystem::path file = defaultWidgetReloadFile()) : file_(std::move(file)) {}
    void reloadAllTimelines() override;
    void reloadTimelines(std::string_view kind) override;
    const std::filesystem::path& file() const { return file_; }

private:
    void bump(std::string_view kind);
    const std::filesystem::path file_;
};

class RecordingWidgetCenter final : public WidgetCenter {
public:
    void reloadAllTimelines() override;
    void reloadTimelines(std::string_view kind) override;
    int allReloads() const;
    int reloads(std::string_view kind) const;

private:
    mutable std::mutex mutex_;
    int all_ = 0;                                        // Guarded by mutex_.
    std::map<std::string, int, std::less<>> kinds_;      // Guarded by mutex_.
};

}  // namespace velmarin::platform
