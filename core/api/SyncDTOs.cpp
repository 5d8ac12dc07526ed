#include "api/SyncDTOs.h"

namespace velmarin {

using namespace json_fields;
using namespace wire;

SyncReviewLog::SyncReviewLog(std::string id, std::string itemKey, Rating rating, runtime::WallTime reviewedAt,
                             std::optional<std::int64_t> durationMs)
    : id(std::move(id)),
      itemKey(std::move(itemKey)),
      rating(caseName(rating)),
      reviewedAt(reviewedAt),
      durationMs(durationMs) {}

SyncReviewLog SyncReviewLog::fromJson(const Json& json) {
    requireObject(json);
    SyncReviewLog log;
    log.id = requireString(json, "id");
    log.itemKey = requireString(json, "item_key");
    log.rating = requireString(json, "rating");
    log.reviewedAt = requireIsoDate(json, "reviewed_at");
    log.durationMs = optionalInt64(json, "duration_ms");
    if (log.durationMs && *log.durationMs < 0) throw DecodeError("duration_ms", "thời lượng không được âm");
    return log;
}

Json SyncReviewLog::toJson() const {
    Json json = {{"id", id}, {"item_key", itemKey}, {"rating", rating}, {"reviewed_at", isoDateText(reviewedAt)}};
    putOptional(json, "duration_ms", durationMs);
    return json;
}

CardSyncDTO CardSyncDTO::of(std::string itemKey, const MemoryState& memory, runtime::WallTime updatedAt) {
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
    return {.stability = stability,
            .difficulty = difficulty,
            .reps = reps,
            .lapses = lapses,
            .fsrsState = fsrsState,
            .due = dueDate,
            .lastReview = lastReview};
}

CardSyncDTO CardSyncDTO::fromJson(const Json& json) {
    requireObject(json);
    CardSyncDTO dto;
    dto.itemKey = requireString(json, "item_key");
    dto.stability = requireDouble(json, "stability");
    dto.difficulty = requireDouble(json, "difficulty");
    dto.fsrsState = requireInt64(json, "fsrs_state");
    dto.reps = requireInt64(json, "reps");
    dto.lapses = requireInt64(json, "lapses");
    dto.dueDate = requireIsoDate(json, "due_date");
    dto.lastReview = optionalIsoDate(json, "last_review");
    dto.updatedAt = requireIsoDate(json, "updated_at");
    return dto;
}

Json CardSyncDTO::toJson() const {
    Json json = {{"item_key", itemKey}, {"stability", stability}, {"difficulty", difficulty},
                 {"fsrs_state", fsrsState}, {"reps", reps}, {"lapses", lapses},
                 {"due_date", isoDateText(dueDate)}};
    if (lastReview) json["last_review"] = isoDateText(*lastReview);
    json["updated_at"] = isoDateText(updatedAt);
    return json;
}

Json SyncPushRequest::toJson() const {
    Json json = {{"client_id", clientId}, {"user_id", userId}};
    if (lastSyncedAt) json["last_synced_at"] = isoDateText(*lastSyncedAt);
    Json logs = Json::array();
    for (const SyncReviewLog& log : newLogs) logs.push_back(log.toJson());
    json["new_logs"] = std::move(logs);
    Json updates = Json::array();
    for (const CardSyncDTO& card : localCardUpdates) updates.push_back(card.toJson());
    json["local_card_updates"] = std::move(updates);
    putOptional(json, "device_id", deviceId);
    putOptional(json, "device_type", deviceType);
    return json;
}

SyncPushRequest SyncPushRequest::fromJson(const Json& json) {
    requireObject(json);
    SyncPushRequest request;
    request.clientId = requireString(json, "client_id");
    request.userId = requireString(json, "user_id");
    request.lastSyncedAt = optionalIsoDate(json, "last_synced_at");
    request.newLogs = requireNested(json, "new_logs", [](const Json& list) {
        return readList<SyncReviewLog>(list, SyncReviewLog::fromJson);
    });
    request.localCardUpdates = requireNested(json, "local_card_updates", [](const Json& list) {
        return readList<CardSyncDTO>(list, CardSyncDTO::fromJson);
    });
    request.deviceId = optionalString(json, "device_id");
    request.deviceType = optionalString(json, "device_type");
    return request;
}

SyncPushResponse SyncPushResponse::fromJson(const Json& json) {
    requireObject(json);
    SyncPushResponse response;
    response.serverTime = requireIsoDate(json, "server_time");
    response.logsAccepted = requireInt64(json, "logs_accepted");
    response.updatedCards = requireNested(json, "updated_cards", [](const Json& list) {
        return readList<CardSyncDTO>(list, CardSyncDTO::fromJson);
    });
    response.deletedCards = optionalStringList(json, "deleted_cards");
    response.sessionActive = optionalBool(json, "session_active");
    return response;
}

Json SyncPushResponse::toJson() const {
    Json json = {{"server_time", isoDateText(serverTime)}, {"logs_accepted", logsAccepted}};
    Json cards = Json::array();
    for (const CardSyncDTO& card : updatedCards) cards.push_back(card.toJson());
    json["updated_cards"] = std::move(cards);
    putOptional(json, "deleted_cards", deletedCards);
    putOptional(json, "session_active", sessionActive);
    return json;
}

}  // namespace velmarin
