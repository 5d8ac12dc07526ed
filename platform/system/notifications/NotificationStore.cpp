/*
 * Turns a NotificationState into the notifications.json object and back with the file-local encode
 * and decode helpers. Reading and writing go through the AtomicFile helpers. load and save share
 * onDisk_, the bytes last read or written. save compares the freshly encoded bytes against it and
 * skips the disk when they are equal. Before any load or successful save, onDisk_ is empty, so the
 * first save always writes.
 */
#include "system/notifications/NotificationStore.h"

#include <cmath>
#include <system_error>

#include "system/AtomicFile.h"
#include "system/Log.h"

namespace velmarin::platform {

using nlohmann::json;

namespace {

constexpr const char* kNotificationStoreLog = "notifications";

double secondsOf(WallTime time) { return std::chrono::duration<double>(time.time_since_epoch()).count(); }

// Throws a json exception rather than another type, so a bad date lands in the same catch in load
// as any other malformed field.
WallTime timeOf(const json& value) {
    const double seconds = value.get<double>();
    // Beyond ±200 years of 1970 the clock's nanoseconds overflow; such a file is damaged.
    if (!std::isfinite(seconds) || std::abs(seconds) > 6.3e9) throw json::other_error::create(501, "date out of range", &value);
    // The double is cast to WallTime's own duration; any fraction finer than that tick is
    // truncated.
    return WallTime{std::chrono::duration_cast<WallTime::duration>(std::chrono::duration<double>(seconds))};
}

json encode(const NotificationState& state) {
    json pending = json::array(), shown = json::array(), responses = json::array();
    for (const auto& entry : state.pending) {
        json item = {{"request", entry.request}};
        // When there is no next moment the key is left out entirely, and decode reads a missing
        // key back as nullopt.
        if (entry.nextFire) item["nextFire"] = secondsOf(*entry.nextFire);
        pending.push_back(std::move(item));
    }
    for (const auto& entry : state.shown) shown.push_back({{"request", entry.request}, {"serverId", entry.serverId}});
    for (const auto& response : state.responses)
        responses.push_back({{"id", response.id},
                             {"request", response.request},
                             {"actionIdentifier", response.actionIdentifier},
                             {"date", secondsOf(response.date)}});
    return {{"categories", state.categories},
            {"pending", std::move(pending)},
            {"shown", std::move(shown)},
            {"badge", state.badge},
            {"responses", std::move(responses)}};
}

NotificationState decode(const json& in) {
    NotificationState state;
    // at() throws on a missing key, and get throws on a wrong type, so any single bad field makes
    // load reject the whole file.
    state.categories = in.at("categories").get<std::vector<NotificationCategory>>();
    for (const json& item : in.at("pending"))
        state.pending.push_back({item.at("request").get<NotificationRequest>(),
                                 item.contains("nextFire") ? std::optional(timeOf(item.at("nextFire"))) : std::nullopt});
    for (const json& item : in.at("shown"))
        state.shown.push_back({item.at("request").get<NotificationRequest>(), item.at("serverId").get<std::uint32_t>()});
    state.badge = in.at("badge").get<std::int64_t>();
    for (const json& item : in.at("responses"))
        state.responses.push_back({item.at("id").get<std::string>(), item.at("request").get<NotificationRequest>(),
                                   item.at("actionIdentifier").get<std::string>(), timeOf(item.at("date"))});
    return state;
}

}  // namespace

NotificationState NotificationStore::load() const {
    std::error_code error;
    // The error_code overload does not throw; when the check itself fails it answers false, and
    // that case is treated like a missing file.
    if (!std::filesystem::exists(file_, error)) return {};
    auto bytes = readFile(file_);
    // On a read failure the file is left in place and onDisk_ is untouched, unlike a parse
    // failure, which moves the file aside.
    if (!bytes) {
        Log::error(kNotificationStoreLog, "notifications: cannot read " + file_.string() + ": " + bytes.error().message);
        return {};
    }
    try {
        NotificationState state = decode(json::parse(*bytes));
        // onDisk_ is set only after decode succeeds, so the bytes of a rejected file never
        // suppress the next save.
        onDisk_ = std::move(*bytes);
        return state;
    } catch (const json::exception& failure) {
        // The file is moved out of the way so the next save does not overwrite it. Whether or not
        // the move works, the centre starts from an empty state.
        auto aside = moveAside(file_);
        Log::error(kNotificationStoreLog, "notifications: " + file_.string() + " does not read (" + failure.what() + "); " +
                                     (aside ? "moved to " + aside->string() : "could not move it aside: " + aside.error().message) +
                                     "; starting empty");
        return {};
    }
}

Expected<void> NotificationStore::save(const NotificationState& state) const {
    std::string bytes = encode(state).dump();
    // Only a byte-equal match skips the write. A file that holds the same state with different
    // spacing or key order is rewritten once, in the encoder's form.
    if (bytes == onDisk_) return {};
    auto written = writeFileAtomically(file_, bytes);
    // onDisk_ is updated only when the write succeeds, so a failed write is retried on the next
    // save even if the state has not changed.
    if (written) onDisk_ = std::move(bytes);
    return written;
}

}  // namespace velmarin::platform
