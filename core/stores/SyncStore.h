#pragma once
// SyncStore: the review logs the study server has not accepted yet, oldest first, kept in
// pending_sync.json so they survive a restart, and the one exchange with the server (push) that sends
// them and brings back the server's card states and deletions. The server time of the last successful
// exchange is kept under "velmarin_last_synced_at" in the defaults store (seconds since 1970, a double).
// File: a JSON array of {"id", "item_key", "rating", "reviewed_at" (seconds since 1970, fraction kept),
// "duration_ms" (left out when absent)}, compact, by the review coders; its count of logs beside it
// (writeElementCount), so a file cut short tells every log it lost. A new log is written over the
// closing bracket when the file is as this store last wrote it (so storing a rating costs the same
// with 20,000 waiting), else the file is written whole and atomically. Reading keeps every element
// that decodes and logs the others; a file that does not parse is moved aside, and when it is an array
// cut short or with damaged elements, every log that still reads is kept (the loss logged).
// The file is read once, by load() or by the first enqueue or push, whichever comes first, so a rating
// logged before the start-up load joins the stored logs instead of overwriting them.
// A successful push removes exactly the logs it sent (by id): logs enqueued while it was on the wire
// stay; a failed push changes nothing, and every log goes again with the next exchange. A write that
// fails (a full device) keeps the logs in memory, sent from there, and the file is written again at
// the next operation (writeIfBehind): accepted logs leave the file then, queued ones reach it.
// Thread safety: an actor; every member from any thread, state under mutex_; the file is written under
// it, the network and the callbacks never are. Call it off the main actor.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "api/VelmarinAPI.h"
#include "models/Rating.h"
#include "stores/StoreFileLoader.h"
#include "system/DefaultsStore.h"

namespace velmarin {

class SyncStore {
public:
    static constexpr const char* kLastSyncedAtKey = "velmarin_last_synced_at";

    // True once the states (or deletions) are in the learner's vault; false when they could not be
    // applied, and then the last sync time stays, so the next exchange brings them again.
    using ApplyCards = std::function<bool(const std::vector<CardSyncDTO>&)>;
    using ApplyDeleted = std::function<bool(const std::vector<std::string>&)>;
    // The ids of the logs the server has taken, once they have left the queue's file (or memory, when
    // the file cannot be written): a copy kept elsewhere until then may go now.
    using Accepted = std::function<void(const std::vector<std::string>&)>;

    // No file: pending_sync.json in the app folder (not created here). Reads the last sync time.
    SyncStore(std::optional<std::filesystem::path> file, std::shared_ptr<platform::DefaultsStore> defaults);

    void load();
    // Queues a log with a new id, or with `id` unless a pending log already has it (a rating that may
    // have been queued before, by a drain that did not finish). True when queued.
    bool enqueue(const std::string& itemKey, Rating rating, runtime::WallTime at,
                 const std::optional<std::string>& id = std::nullopt);
    // Queues this log unless a pending log has its id (a log kept elsewhere until the queue held it).
    bool enqueue(const SyncReviewLog& log);
    std::size_t pendingCount() const;
    std::vector<SyncReviewLog> pending() const;
    std::optional<runtime::WallTime> lastSyncedAt() const;
    // Forgets the last sync time (memory and settings): the next exchange asks for every card state.
    void forgetLastSync();
    // Whether the file holds exactly the pending logs. After a failed write the logs wait in memory
    // (and still go with every exchange), and each later operation writes the file again.
    bool isWritten() const;
    // The last failed write was for want of space.
    bool lackedSpace() const;
    // Writes the file again when it is behind; answers isWritten().
    bool writeIfBehind();
    // Set when the load found the file damaged and set it aside: how many logs were lost (none when
    // unknown) and how many kept.
    std::optional<StoreFileLoader::SetAside> setAside() const;

    // One exchange: sends every pending log with the last sync time; on success removes what was sent,
    // calls apply with the server's card states (also when there are none) and applyDeleted with its
    // deleted item keys (only when there are some; `accepted` hears the ids sent before either), then
    // stores the server time, unless either answered
    // false: the time is stored only once what it stands for has reached the vault, or a process ended
    // in between would never be sent those states again. Answers the server's count of accepted logs,
    // or its error with nothing changed. Blocks for the network and for the callbacks.
    APIResult<std::int64_t> push(const VelmarinAPI& api, const std::string& userId, const std::string& clientId,
                                 const std::optional<std::string>& deviceId,
                                 const std::optional<std::string>& deviceType, const ApplyCards& apply,
                                 const ApplyDeleted& applyDeleted, const Accepted& accepted = nullptr);

    const std::filesystem::path& file() const { return file_.file(); }

private:
    void loadLocked();
    bool enqueueLocked(const SyncReviewLog& log, bool mayBePending);
    void persistLocked();
    bool appendLocked(const SyncReviewLog& log);

    // Constant after construction.
    const std::shared_ptr<platform::DefaultsStore> defaults_;
    // Guarded by mutex_.
    mutable std::mutex mutex_;
    StoreFileLoader file_;
    std::vector<SyncReviewLog> pending_;
    std::optional<runtime::WallTime> lastSyncedAt_;
    std::optional<std::uintmax_t> fileBytes_;  // the file's size as this store last wrote it
    bool behind_ = false;       // a write failed since the last whole write
    bool lackedSpace_ = false;  // and for want of space
};

}  // namespace velmarin
