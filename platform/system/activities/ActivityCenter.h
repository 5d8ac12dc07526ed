#pragma once
// ActivityCenter: live activities, the lock-screen panels an application keeps up to date while
// something runs. An application asks whether activities are enabled, lists the running activities of
// one attributes type, requests one, updates its content and ends it; ending always dismisses at once.
//
// FileActivityCenter (the programs'): the app-group folder holds
//   live_activities.json       {"enabled": <Boolean>}; missing means enabled (`velmarin-widget
//                              activities on|off` writes it)
//   activities/<id>.json       {"id", "type", "attributes", "content", "state", "sequence"}
// Every write happens under the folder's FileLock and replaces the file atomically; the sequence grows
// by one on each write so a watcher can tell a new content from one it has drawn. Ending removes the
// file, so an update to an ended activity finds nothing and is refused. A file that does not read is
// skipped and logged.
// RecordingActivityCenter (tests): the same rules in memory, with every call kept and states settable.
// Thread safety: any thread.

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "system/Error.h"

namespace velmarin::platform {

// pending: requested, not yet shown; stale: past its stale date; ended: finished but still shown.
enum class ActivityState { pending, active, stale, ended };
std::string_view activityStateName(ActivityState state);
std::optional<ActivityState> activityStateNamed(std::string_view name);

struct LiveActivity {
    std::string id;
    std::string type;
    nlohmann::json attributes;
    nlohmann::json content;
    ActivityState state = ActivityState::active;
    std::int64_t sequence = 0;
    friend bool operator==(const LiveActivity&, const LiveActivity&) = default;
};

class ActivityCenter {
public:
    virtual ~ActivityCenter() = default;
    virtual bool activitiesEnabled() const = 0;
    // The activities of `type` still shown, in order of their ids.
    virtual std::vector<LiveActivity> activities(std::string_view type) const = 0;
    // None once the activity was ended (and so dismissed) or never existed.
    virtual std::optional<ActivityState> state(std::string_view id) const = 0;
    // Answers the new activity's id.
    virtual Expected<std::string> request(std::string_view type, nlohmann::json attributes, nlohmann::json content) = 0;
    // Refused ("ended") when the activity is gone or ended.
    virtual Expected<void> update(std::string_view id, nlohmann::json content) = 0;
    // Ends and dismisses at once; an activity already gone is no error.
    virtual Expected<void> end(std::string_view id) = 0;
};

// The activity file as written, or why it cannot be used.
Expected<LiveActivity> parseLiveActivity(const std::string& bytes);
std::string encodeLiveActivity(const LiveActivity& activity);

class FileActivityCenter final : public ActivityCenter {
public:
    static constexpr std::string_view kFolderName = "activities";
    static constexpr std::string_view kSwitchName = "live_activities.json";

    explicit FileActivityCenter(std::filesystem::path groupFolder);

    bool activitiesEnabled() const override;
    std::vector<LiveActivity> activities(std::string_view type) const override;
    std::optional<ActivityState> state(std::string_view id) const override;
    Expected<std::string> request(std::string_view type, nlohmann::json attributes, nlohmann::json content) override;
    Expected<void> update(std::string_view id, nlohmann::json content) override;
    Expected<void> end(std::string_view id) override;

    Expected<void> setActivitiesEnabled(bool enabled);
    const std::filesystem::path& folder() const { return folder_; }
    // Every activity file that reads, of any type, in order of ids.
    std::vector<LiveActivity> all() const;

private:
    std::filesystem::path fileOf(std::string_view id) const;
    Expected<void> write(const LiveActivity& activity) const;

    const std::filesystem::path group_;
    const std::filesystem::path folder_;
};

class RecordingActivityCenter final : public ActivityCenter {
public:
    struct Call {
        enum class Kind { request, update, end };
        Kind kind;
        std::string id;
        nlohmann::json payload;  // attributes and content of a request ({"attributes", "content"}), content of an update
        friend bool operator==(const Call&, const Call&) = default;
    };

    bool activitiesEnabled() const override;
    std::vector<LiveActivity> activities(std::string_view type) const override;
    std::optional<ActivityState> state(std::string_view id) const override;
    Expected<std::string> request(std::string_view type, nlohmann::json attributes, nlohmann::json content) override;
    Expected<void> update(std::string_view id, nlohmann::json content) override;
    Expected<void> end(std::string_view id) override;

    void setEnabled(bool enabled);
    void setState(std::string_view id, ActivityState state);
    // An activity left by an earlier process.
    std::string add(LiveActivity activity);
    void failRequests(bool fail);
    std::vector<Call> calls() const;
    std::optional<LiveActivity> activity(std::string_view id) const;

private:
    mutable std::mutex mutex_;
    bool enabled_ = true;                                   // Guarded by mutex_.
    bool failRequests_ = false;                             // Guarded by mutex_.
    int nextId_ = 1;                                        // Guarded by mutex_.
    std::map<std::string, LiveActivity, std::less<>> live_; // Guarded by mutex_.
    std::vector<Call> calls_;                               // Guarded by mutex_.
};

}  // namespace velmarin::platform
