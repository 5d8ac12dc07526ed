#include "stores/SyncStore.h"

#include <algorithm>
#include <set>

#include "models/JsonCoder.h"
#include "stores/StoreFile.h"
#include "system/AppPaths.h"
#include "system/DateCoding.h"
#include "system/Log.h"
#include "system/Uuid.h"

namespace velmarin {

namespace {
constexpr const char* kCategory = "sync";

// The file's form of a log: the wire's keys, dates as the review coders write them.
struct FileLog {
    SyncReviewLog log;
};

void to_json(nlohmann::ordered_json& json, const FileLog& entry) {
    const auto& log = entry.log;
    json = nlohmann::ordered_json{{"id", log.id},
                                  {"item_key", log.itemKey},
                                  {"rating", log.rating},
                                  {"reviewed_at", encodeDate(log.reviewedAt)}};
    if (log.durationMs) json["duration_ms"] = *log.durationMs;
}

void from_json(const nlohmann::json& json, FileLog& entry) {
    using namespace json_fields;
    auto& log = entry.log;
    log.id = requireString(json, "id");
    log.itemKey = requireString(json, "item_key");
    log.rating = requireString(json, "rating");
    log.reviewedAt = requireDate(json, "reviewed_at");
    log.durationMs = optionalInt64(json, "duration_ms");
}
}  // namespace

SyncStore::SyncStore(std::optional<std::filesystem::path> file, std::shared_ptr<platform::DefaultsStore> defaults)
    : file_(file ? std::move(*file) : platform::AppPaths::appFolder() / "pending_sync.json"),
      defaults_(std::move(defaults)) {
    if (auto stored = defaults_->value(kLastSyncedAtKey); stored && stored->is_number())
        lastSyncedAt_ = platform::fromSecondsSince1970(stored->get<double>());
}

void SyncStore::load() {
    std::lock_guard lock(mutex_);
    loadLocked();
}

void SyncStore::loadLocked() {
    if (fileSettled_) return;
    auto read = readStoreFile(file_, kCategory);
    fileSettled_ = read.settled();
    if (read.status != StoreFileRead::Status::parsed) return;
    if (!read.document.is_array()) {
        fileSettled_ = setStoreFileAside(file_, kCategory, "not a JSON array");
        return;
    }
    std::vector<SyncReviewLog> stored;
    for (const auto& element : read.document) {
        auto decoded = JsonCoder::review().decodeDocument<FileLog>(element);
        if (!decoded) {
            platform::Log::error(kCategory, "skipping an unreadable review log: " + decoded.error().message);
            continue;
        }
        stored.push_back(std::move(decoded->log));
    }
    // Logs enqueued before the load are newer than the file's: they follow them.
    std::set<std::string> storedIds;
    for (const auto& log : stored) storedIds.insert(log.id);
    for (auto& log : pending_)
        if (!storedIds.count(log.id)) stored.push_back(std::move(log));
    pending_ = std::move(stored);
}

bool SyncStore::enqueue(const std::string& itemKey, Rating rating, runtime::WallTime at,
                        const std::optional<std::string>& id) {
    std::lock_guard lock(mutex_);
    loadLocked();
    if (id && std::any_of(pending_.begin(), pending_.end(), [&](const SyncReviewLog& log) { return log.id == *id; }))
        return false;
    pending_.emplace_back(id ? *id : platform::makeUuid(), itemKey, rating, at);
    persistLocked();
    return true;
}

std::size_t SyncStore::pendingCount() const {
    std::lock_guard lock(mutex_);
    return pending_.size();
}

std::vector<SyncReviewLog> SyncStore::pending() const {
    std::lock_guard lock(mutex_);
    return pending_;
}

std::optional<runtime::WallTime> SyncStore::lastSyncedAt() const {
    std::lock_guard lock(mutex_);
    return lastSyncedAt_;
}

APIResult<std::int64_t> SyncStore::push(const VelmarinAPI& api, const std::string& userId, const std::string& clientId,
                                        const std::optional<std::string>& deviceId,
                                        const std::optional<std::string>& deviceType, const ApplyCards& apply,
                                        const ApplyDeleted& applyDeleted) {
    SyncPushRequest request;
    {
        std::lock_guard lock(mutex_);
        loadLocked();
        request.newLogs = pending_;
        request.lastSyncedAt = lastSyncedAt_;
    }
    request.clientId = clientId;
    request.userId = userId;
    request.deviceId = deviceId;
    request.deviceType = deviceType;

    auto response = api.syncPush(request);
    if (!response) return tl::unexpected(response.error());

    {
        std::lock_guard lock(mutex_);
        std::set<std::string> sent;
        for (const auto& log : request.newLogs) sent.insert(log.id);
        std::erase_if(pending_, [&](const SyncReviewLog& log) { return sent.count(log.id) > 0; });
        persistLocked();
        lastSyncedAt_ = response->serverTime;
    }
    defaults_->setNumber(kLastSyncedAtKey, platform::secondsSince1970(response->serverTime));
    if (apply) apply(response->updatedCards);
    if (applyDeleted && response->deletedCards && !response->deletedCards->empty()) applyDeleted(*response->deletedCards);
    return response->logsAccepted;
}

void SyncStore::persistLocked() {
    if (!fileSettled_) return;  // the file is there but unreadable: keep it, hold the logs in memory
    std::vector<FileLog> logs;
    logs.reserve(pending_.size());
    for (const auto& log : pending_) logs.push_back({log});
    auto bytes = JsonCoder::review().encode(logs);
    if (!bytes) {
        platform::Log::error(kCategory, "cannot encode the queue: " + bytes.error().message);
        return;
    }
    writeStoreFile(file_, *bytes, kCategory);
}

}  // namespace velmarin
