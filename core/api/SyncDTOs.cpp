/*
 * Codes the sync records through field lists shared by readRecord and writeRecord, with every time
 * value going through a date field, and converts between CardSyncDTO and the scheduler's
 * MemoryState. A push is assembled from SyncReviewLog and CardSyncDTO records and written by
 * SyncPushRequest::toJson; the answer is read by SyncPushResponse::fromJson, whose updated cards
 * turn back into memory states through CardSyncDTO::memory().
 */
#include "api/SyncDTOs.h"

namespace velmarin {

using namespace wire;

namespace {

constexpr auto reviewLogFields = [](auto& f, auto& log) {
    f.required("id", log.id);
    f.required("item_key", log.itemKey);
    f.required("rating", log.rating);
    // reviewed_at goes through the date rule on both sides, not as a plain string.
    f.date("reviewed_at", log.reviewedAt);
    f.optional("duration_ms", log.durationMs);
};

constexpr auto cardSyncFields = [](auto& f, auto& card) {
    f.required("item_key", card.itemKey);
    f.required("stability", card.stability);
    f.required("difficulty", card.difficulty);
    f.required("fsrs_state", card.fsrsState);
    f.required("reps", card.reps);
    f.required("lapses", card.lapses);
    f.date("due_date", card.dueDate);
    // last_review maps to an optional time, so a card never reviewed carries no last_review key.
    f.date("last_review", card.lastReview);
    f.date("updated_at", card.updatedAt);
};

constexpr auto pushRequestFields = [](auto& f, auto& request) {
    f.required("client_id", request.clientId);
    f.required("user_id", request.userId);
    f.date("last_synced_at", request.lastSyncedAt);
    // new_logs and local_card_updates are lists of records, each coded by its own field list
    // above.
    f.nested("new_logs", request.newLogs);
    f.nested("local_card_updates", request.localCardUpdates);
    f.optional("device_id", request.deviceId);
    f.optional("device_type", request.deviceType);
};

constexpr auto pushResponseFields = [](auto& f, auto& response) {
    f.date("server_time", response.serverTime);
    f.required("logs_accepted", response.logsAccepted);
    f.nested("updated_cards", response.updatedCards);
    f.optional("deleted_cards", response.deletedCards);
    f.optional("session_active", response.sessionActive);
};

}  // namespace

// caseName turns the Rating into the text sent as "rating".
SyncReviewLog::SyncReviewLog(std::string id, std::string itemKey, Rating rating, runtime::WallTime reviewedAt,
                             std::optional<std::int64_t> durationMs)
    : id(std::move(id)),
      itemKey(std::move(itemKey)),
      rating(caseName(rating)),
      reviewedAt(reviewedAt),
      durationMs(durationMs) {}

SyncReviewLog SyncReviewLog::fromJson(const Json& json) {
    SyncReviewLog log = readRecord<SyncReviewLog>(json, reviewLogFields);
    // The one check beyond the field list: a negative duration is refused when reading, with the
    // error naming duration_ms; toJson writes whatever value the log holds.
    if (log.durationMs && *log.durationMs < 0) throw DecodeError("duration_ms", "thời lượng không được âm");
    return log;
}

Json SyncReviewLog::toJson() const { return writeRecord(*this, reviewLogFields); }

CardSyncDTO CardSyncDTO::of(std::string itemKey, const MemoryState& memory, runtime::WallTime updatedAt) {
    // Copies the seven memory fields; the designated initializers follow CardSyncDTO's declaration
    // order, as C++ requires.
    return {.itemKey = std::move(itemKey),
            .stability = memory.stability,
            .difficulty = memory.difficulty,
            .fsrsState = memory.fsrsState,
            .reps = memory.reps,
            .lapses = memory.lapses,
            .dueDate = memory.due,
            .lastReview = memory.lastReview,
            .updatedAt = updatedAt};
}

MemoryState CardSyncDTO::memory() const {
    // Here the order follows MemoryState's declaration order, which is why reps and lapses come
    // before fsrsState; designated initializers out of order do not compile.
    return {.stability = stability,
            .difficulty = difficulty,
            .reps = reps,
            .lapses = lapses,
            .fsrsState = fsrsState,
            .due = dueDate,
            .lastReview = lastReview};
}

CardSyncDTO CardSyncDTO::fromJson(const Json& json) { return readRecord<CardSyncDTO>(json, cardSyncFields); }

Json CardSyncDTO::toJson() const { return writeRecord(*this, cardSyncFields); }

Json SyncPushRequest::toJson() const { return writeRecord(*this, pushRequestFields); }

SyncPushRequest SyncPushRequest::fromJson(const Json& json) {
    return readRecord<SyncPushRequest>(json, pushRequestFields);
}

SyncPushResponse SyncPushResponse::fromJson(const Json& json) {
    return readRecord<SyncPushResponse>(json, pushResponseFields);
}

Json SyncPushResponse::toJson() const { return writeRecord(*this, pushResponseFields); }

}  // namespace velmarin
