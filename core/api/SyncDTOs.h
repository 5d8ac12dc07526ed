#pragma once
// The sync wire types: SyncReviewLog, CardSyncDTO, SyncPushRequest (written) and SyncPushResponse
// (read). Keys are snake_case; dates cross the wire as ISO 8601 internet date-time strings, written
// with milliseconds and "Z", read with or without fractions and with any zone offset. Optional fields
// are left out when absent, never written as null.
// Thread safety: plain values.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/WireCoding.h"
#include "models/MemoryState.h"
#include "models/Rating.h"

namespace velmarin {

struct SyncReviewLog {
    std::string id;       // unique per review (a UUID)
    std::string itemKey;  // "item_key"
    std::string rating;   // the grade's case name; a decoded log keeps whatever text it held
    runtime::WallTime reviewedAt;           // "reviewed_at"
    std::optional<std::int64_t> durationMs;  // "duration_ms"

    SyncReviewLog() = default;
    SyncReviewLog(std::string id, std::string itemKey, Rating rating, runtime::WallTime reviewedAt,
                  std::optional<std::int64_t> durationMs = std::nullopt);

    static SyncReviewLog fromJson(const Json& json);
    Json toJson() const;
    friend bool operator==(const SyncReviewLog&, const SyncReviewLog&) = default;
};

struct CardSyncDTO {
    std::string itemKey;  // "item_key"
    double stability = 0;
    double difficulty = 0;
    std::int64_t fsrsState = 0;  // "fsrs_state"
    std::int64_t reps = 0;
    std::int64_t lapses = 0;
    runtime::WallTime dueDate;                    // "due_date"
    std::optional<runtime::WallTime> lastReview;  // "last_review"
    runtime::WallTime updatedAt;                  // "updated_at"

    // The state of `memory`, changed at `updatedAt`; the memory a state describes.
    static CardSyncDTO of(std::string itemKey, const MemoryState& memory, runtime::WallTime updatedAt);
    MemoryState memory() const;

    static CardSyncDTO fromJson(const Json& json);
    Json toJson() const;
    friend bool operator==(const CardSyncDTO&, const CardSyncDTO&) = default;
};

struct SyncPushRequest {
    std::string clientId;  // "client_id"
    std::string userId;    // "user_id"
    std::optional<runtime::WallTime> lastSyncedAt;  // "last_synced_at", absent before the first sync
    std::vector<SyncReviewLog> newLogs;             // "new_logs", [] when empty
    std::vector<CardSyncDTO> localCardUpdates;      // "local_card_updates", [] when empty
    std::optional<std::string> deviceId;            // "device_id"
    std::optional<std::string> deviceType;          // "device_type"

    Json toJson() const;
    // The server's side of the same record (the local study server reads it).
    static SyncPushRequest fromJson(const Json& json);
};

struct SyncPushResponse {
    runtime::WallTime serverTime;                         // "server_time"
    std::int64_t logsAccepted = 0;                        // "logs_accepted"
    std::vector<CardSyncDTO> updatedCards;                // "updated_cards"
    std::optional<std::vector<std::string>> deletedCards;  // "deleted_cards"
    std::optional<bool> sessionActive;                     // "session_active"

    static SyncPushResponse fromJson(const Json& json);
    Json toJson() const;
    friend bool operator==(const SyncPushResponse&, const SyncPushResponse&) = default;
};

}  // namespace velmarin
