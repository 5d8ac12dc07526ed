/*
 * Keeps live activities as one JSON file per id in the group's activities folder, and keeps the
 * same rules in memory for tests. parseLiveActivity and encodeLiveActivity are the only
 * translation between a LiveActivity and its bytes: every activity file read goes through the one
 * and every write through the other plus an atomic replace. Request, update and end take the
 * folder's FileLock first, so one process's read-modify-write cannot interleave with another's;
 * listings take no lock. RecordingActivityCenter guards all of its state with a single mutex.
 */
#include "system/activities/ActivityCenter.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "system/AtomicFile.h"
#include "system/FileLock.h"
#include "system/Log.h"
#include "system/Uuid.h"

namespace velmarin::platform {

namespace {
using Json = nlohmann::json;

// A single table serves both directions, so activityStateName and activityStateNamed stay each
// other's inverse.
constexpr std::array<std::pair<ActivityState, std::string_view>, 4> kStates{{
    {ActivityState::pending, "pending"},
    {ActivityState::active, "active"},
    {ActivityState::stale, "stale"},
    {ActivityState::ended, "ended"},
}};

// Ids become file names: only what makeUuid produces is accepted, so no id can reach outside the folder.
bool isSafeId(std::string_view id) {
    return !id.empty() && id.size() <= 64 &&
           std::all_of(id.begin(), id.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-'; });
}

// Orders by id text, so listings do not depend on the order the directory is iterated in.
bool byId(const LiveActivity& a, const LiveActivity& b) { return a.id < b.id; }
}  // namespace

std::string_view activityStateName(ActivityState state) {
    for (const auto& [value, name] : kStates)
        if (value == state) return name;
    // Reached only by a value outside the four enumerators, which is then written as active.
    return "active";
}

// An exact, case-sensitive match: "Active" is unknown and answers none.
std::optional<ActivityState> activityStateNamed(std::string_view name) {
    for (const auto& [value, known] : kStates)
        if (known == name) return value;
    return std::nullopt;
}

// Every field is required and type-checked before any is read, so a bad file is refused with a
// message naming the field instead of throwing from get.
Expected<LiveActivity> parseLiveActivity(const std::string& bytes) {
    // With exceptions off, malformed text yields a discarded value instead of throwing.
    const auto json = Json::parse(bytes, nullptr, false);
    if (json.is_discarded() || !json.is_object()) return fail("parse", "not a JSON object");
    for (const char* key : {"id", "type", "state"})
        if (!json.contains(key) || !json[key].is_string()) return fail("parse", std::string("\"") + key + "\" is not text");
    for (const char* key : {"attributes", "content"})
        if (!json.contains(key) || !json[key].is_object()) return fail("parse", std::string("\"") + key + "\" is not an object");
    // A float such as 2.0 is not an integer here and is refused.
    if (!json.contains("sequence") || !json["sequence"].is_number_integer())
        return fail("parse", "\"sequence\" is not an integer");
    auto state = activityStateNamed(json["state"].get<std::string>());
    // dump keeps the quotes, e.g. unknown state "done".
    if (!state) return fail("parse", "unknown state " + json["state"].dump());
    LiveActivity out{json["id"].get<std::string>(), json["type"].get<std::string>(), json["attributes"], json["content"],
                     *state, json["sequence"].get<std::int64_t>()};
    // Checked on every parse, so an id read back from a file is as usable in fileOf as a new one.
    if (!isSafeId(out.id)) return fail("parse", "unusable id");
    return out;
}

// The inverse of parseLiveActivity: parsing the result gives back an equal LiveActivity whenever
// the id is usable and attributes and content are objects.
std::string encodeLiveActivity(const LiveActivity& activity) {
    return Json{{"id", activity.id},
                {"type", activity.type},
                {"attributes", activity.attributes},
                {"content", activity.content},
                {"state", activityStateName(activity.state)},
                {"sequence", activity.sequence}}
        .dump();
}

// folder_ is built from group_, which works because the header declares group_ first.
FileActivityCenter::FileActivityCenter(std::filesystem::path groupFolder)
    : group_(std::move(groupFolder)), folder_(group_ / kFolderName) {}

// A missing switch is the normal case and answers enabled without a log line; an unreadable or
// malformed switch is logged and also answers enabled.
bool FileActivityCenter::activitiesEnabled() const {
    auto bytes = readFile(group_ / kSwitchName);
    if (!bytes) {
        if (bytes.error().code != "missing") Log::error("activities", "switch unreadable: " + bytes.error().message);
        return true;
    }
    const auto json = Json::parse(*bytes, nullptr, false);
    // Only an object with a Boolean "enabled" counts; {"enabled": 1} falls through to enabled.
    if (json.is_object() && json.contains("enabled") && json["enabled"].is_boolean()) return json["enabled"].get<bool>();
    Log::error("activities", "switch does not read; activities stay enabled");
    return true;
}

// Taken without the folder's lock, since the switch lives in the group folder and each write
// replaces the whole file.
Expected<void> FileActivityCenter::setActivitiesEnabled(bool enabled) {
    return writeFileAtomically(group_ / kSwitchName, Json{{"enabled", enabled}}.dump());
}

// Every caller's id has passed isSafeId, so the path stays inside folder_.
std::filesystem::path FileActivityCenter::fileOf(std::string_view id) const {
    return folder_ / (std::string(id) + ".json");
}

std::vector<LiveActivity> FileActivityCenter::all() const {
    std::vector<LiveActivity> out;
    std::error_code error;
    // The error_code forms keep a missing or unreadable folder from throwing; the loop just stops,
    // leaving an empty or partial list.
    for (std::filesystem::directory_iterator it(folder_, error), end; !error && it != end; it.increment(error)) {
        const auto& path = it->path();
        if (path.extension() != ".json") continue;
        auto bytes = readFile(path);
        if (!bytes) continue;  // ended meanwhile
        auto activity = parseLiveActivity(*bytes);
        if (!activity) {
            Log::error("activities", path.filename().string() + " skipped: " + activity.error().message);
            continue;
        }
        // A file whose content names a different id is skipped, so no activity can appear twice or
        // be written back under another file's name.
        if (activity->id != path.stem().string()) {
            Log::error("activities", path.filename().string() + " skipped: its id names another file");
            continue;
        }
        out.push_back(std::move(*activity));
    }
    std::sort(out.begin(), out.end(), byId);
    return out;
}

// Filters the full listing; erase_if keeps the id order.
std::vector<LiveActivity> FileActivityCenter::activities(std::string_view type) const {
    auto listed = all();
    std::erase_if(listed, [&](const LiveActivity& activity) { return activity.type != type; });
    return listed;
}

// An unusable id, a missing file and an unreadable file all answer none, exactly like an ended
// activity.
std::optional<ActivityState> FileActivityCenter::state(std::string_view id) const {
    if (!isSafeId(id)) return std::nullopt;
    auto bytes = readFile(fileOf(id));
    if (!bytes) return std::nullopt;
    auto activity = parseLiveActivity(*bytes);
    if (!activity) return std::nullopt;
    return activity->state;
}

Expected<void> FileActivityCenter::write(const LiveActivity& activity) const {
    return writeFileAtomically(fileOf(activity.id), encodeLiveActivity(activity));
}

Expected<std::string> FileActivityCenter::request(std::string_view type, nlohmann::json attributes, nlohmann::json content) {
    // Taken before writing, so the new file does not land in the middle of another process's
    // update or end.
    auto lock = FileLock::acquire(folder_);
    if (!lock) return tl::unexpected(lock.error());
    // A new activity starts active at sequence 1, never pending.
    LiveActivity activity{makeUuid(), std::string(type), std::move(attributes), std::move(content), ActivityState::active, 1};
    if (auto written = write(activity); !written) return tl::unexpected(written.error());
    return activity.id;
}

// A read-modify-write under the lock: a file at sequence 4, state stale, becomes active at
// sequence 5 with the new content, while its type and attributes stay untouched.
Expected<void> FileActivityCenter::update(std::string_view id, nlohmann::json content) {
    // An unusable id gets the same answer as a missing file.
    if (!isSafeId(id)) return fail("ended", "no such activity");
    auto lock = FileLock::acquire(folder_);
    if (!lock) return tl::unexpected(lock.error());
    auto bytes = readFile(fileOf(id));
    // Any read failure, not only a missing file, is reported as ended.
    if (!bytes) return fail("ended", "activity " + std::string(id) + " has ended");
    auto activity = parseLiveActivity(*bytes);
    // A file that exists but does not parse passes its parse error on instead of ended.
    if (!activity) return tl::unexpected(activity.error());
    if (activity->state == ActivityState::ended) return fail("ended", "activity " + std::string(id) + " has ended");
    activity->content = std::move(content);
    // An update brings a stale activity back to active.
    activity->state = ActivityState::active;
    ++activity->sequence;
    return write(*activity);
}

Expected<void> FileActivityCenter::end(std::string_view id) {
    // An unusable id cannot name a file, so it counts as already gone, which is no error.
    if (!isSafeId(id)) return {};
    auto lock = FileLock::acquire(folder_);
    if (!lock) return tl::unexpected(lock.error());
    std::error_code error;
    // remove reports no error for a file that is already absent, so ending twice succeeds.
    std::filesystem::remove(fileOf(id), error);
    if (error) return fail("io", "cannot end activity " + std::string(id) + ": " + error.message());
    return {};
}

bool RecordingActivityCenter::activitiesEnabled() const {
    std::lock_guard lock(mutex_);
    return enabled_;
}

// The map is ordered by id, so results come sorted the same way as the file center's.
std::vector<LiveActivity> RecordingActivityCenter::activities(std::string_view type) const {
    std::lock_guard lock(mutex_);
    std::vector<LiveActivity> out;
    for (const auto& [id, activity] : live_)
        if (activity.type == type) out.push_back(activity);
    return out;
}

std::optional<ActivityState> RecordingActivityCenter::state(std::string_view id) const {
    std::lock_guard lock(mutex_);
    // std::less<> lets the string_view be looked up without building a string.
    auto found = live_.find(id);
    if (found == live_.end()) return std::nullopt;
    return found->second.state;
}

Expected<std::string> RecordingActivityCenter::request(std::string_view type, nlohmann::json attributes, nlohmann::json content) {
    std::lock_guard lock(mutex_);
    // A refused request is not recorded in calls().
    if (failRequests_) return fail("refused", "requests refused");
    char id[16];
    // Ids run a0001, a0002 and so on; four digits is a minimum width, so a10000 follows a9999.
    std::snprintf(id, sizeof id, "a%04d", nextId_++);
    // Copies are recorded before attributes and content are moved into the live entry below.
    calls_.push_back({Call::Kind::request, id, Json{{"attributes", attributes}, {"content", content}}});
    live_[id] = LiveActivity{id, std::string(type), std::move(attributes), std::move(content), ActivityState::active, 1};
    return std::string(id);
}

Expected<void> RecordingActivityCenter::update(std::string_view id, nlohmann::json content) {
    std::lock_guard lock(mutex_);
    // Recorded before the check, so a refused update still shows in calls().
    calls_.push_back({Call::Kind::update, std::string(id), content});
    auto found = live_.find(id);
    // Unlike the file center, any id text is accepted; unknown and ended both fail as ended.
    if (found == live_.end() || found->second.state == ActivityState::ended) return fail("ended", "activity has ended");
    found->second.content = std::move(content);
    found->second.state = ActivityState::active;
    ++found->second.sequence;
    return {};
}

Expected<void> RecordingActivityCenter::end(std::string_view id) {
    std::lock_guard lock(mutex_);
    calls_.push_back({Call::Kind::end, std::string(id), nullptr});
    // An unknown id is still recorded and still succeeds.
    if (auto found = live_.find(id); found != live_.end()) live_.erase(found);
    return {};
}

void RecordingActivityCenter::setEnabled(bool enabled) {
    std::lock_guard lock(mutex_);
    enabled_ = enabled;
}

// Lets a test force a state, e.g. ended to see update refused; unknown ids are ignored.
void RecordingActivityCenter::setState(std::string_view id, ActivityState state) {
    std::lock_guard lock(mutex_);
    if (auto found = live_.find(id); found != live_.end()) found->second.state = state;
}

// Inserts as given, with no call recorded and no id check, replacing any entry that has the same
// id.
std::string RecordingActivityCenter::add(LiveActivity activity) {
    std::lock_guard lock(mutex_);
    std::string id = activity.id;
    live_[id] = std::move(activity);
    return id;
}

void RecordingActivityCenter::failRequests(bool fail) {
    std::lock_guard lock(mutex_);
    failRequests_ = fail;
}

// A copy, so a test can inspect it while other threads keep calling.
std::vector<RecordingActivityCenter::Call> RecordingActivityCenter::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

std::optional<LiveActivity> RecordingActivityCenter::activity(std::string_view id) const {
    std::lock_guard lock(mutex_);
    auto found = live_.find(id);
    if (found == live_.end()) return std::nullopt;
    return found->second;
}

}  // namespace velmarin::platform
