#include "stores/SyncStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>

#include "models/JsonCoder.h"
#include "system/AppPaths.h"
#include "system/AtomicFile.h"
#include "system/DateCoding.h"
#include "system/Log.h"
#include "system/OwnFiles.h"
#include "system/Uuid.h"

namespace velmarin {

namespace {
constexpr const char* kSyncStoreLog = "sync";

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
    : defaults_(std::move(defaults)),
      // A queue cut short by a crash keeps every log that is still whole: each is a review to send.
      file_(file ? std::move(*file) : platform::AppPaths::appFolder() / "pending_sync.json", kSyncStoreLog,
            Salvage::arrayElements) {
    if (auto stored = defaults_->value(kLastSyncedAtKey); stored && stored->is_number())
        lastSyncedAt_ = platform::fromSecondsSince1970(stored->get<double>());
}

void SyncStore::load() {
    std::lock_guard lock(mutex_);
    loadLocked();
}

void SyncStore::loadLocked() {
    const auto outcome = file_.load([this](const nlohmann::json& document) -> Expected<void> {
        if (!document.is_array()) return fail("decoding", "not a JSON array");
        std::vector<SyncReviewLog> stored;
        for (const auto& element : document) {
            auto decoded = JsonCoder::review().decodeDocument<FileLog>(element);
            if (!decoded) {
                platform::Log::error(kSyncStoreLog, "skipping an unreadable review log: " + decoded.error().message);
                file_.elementLost();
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
        return {};
    });
    if (outcome == StoreFileLoader::Outcome::recovered) persistLocked();  // the damaged file is aside
}

bool SyncStore::enqueue(const std::string& itemKey, Rating rating, runtime::WallTime at,
                        const std::optional<std::string>& id) {
    std::lock_guard lock(mutex_);
    // A new id is no pending log's: only a given one is looked for.
    return enqueueLocked(SyncReviewLog(id ? *id : platform::makeUuid(), itemKey, rating, at), id.has_value());
}

bool SyncStore::enqueue(const SyncReviewLog& log) {
    std::lock_guard lock(mutex_);
    return enqueueLocked(log, true);
}

bool SyncStore::enqueueLocked(const SyncReviewLog& log, bool mayBePending) {
    loadLocked();
    if (mayBePending &&
        std::any_of(pending_.begin(), pending_.end(), [&](const SyncReviewLog& held) { return held.id == log.id; }))
        return false;
    pending_.push_back(log);
    if (behind_ || !appendLocked(pending_.back())) persistLocked();
    return true;
}

// Writes ",<log>]" over the closing bracket (or "<log>]" after "["): the bytes a whole rewrite would
// write, at a cost that does not grow with the queue. Only over a file of the size this store last
// wrote (it holds every pending log but the new one); anything else is written whole. A crash in the
// middle leaves an array cut short, which the next load recovers all but this log of.
bool SyncStore::appendLocked(const SyncReviewLog& log) {
    if (!file_.isRead() || !fileBytes_) return false;
    auto element = JsonCoder::review().encode(FileLog{log});
    if (!element) return false;
    auto opened = platform::openOwnFile(file_.file(), O_RDWR);
    if (!opened) return false;
    const int fd = opened->release();
    const std::string bytes = (pending_.size() == 1 ? "" : ",") + *element + "]";
    writeElementCount(file_.file(), pending_.size(), kSyncStoreLog);
    struct stat info {};
    char last = 0;
    bool written = ::fstat(fd, &info) == 0 && std::uintmax_t(info.st_size) == *fileBytes_ && info.st_size >= 2 &&
                   ::pread(fd, &last, 1, info.st_size - 1) == 1 && last == ']' &&
                   ::pwrite(fd, bytes.data(), bytes.size(), info.st_size - 1) == ssize_t(bytes.size()) &&
                   ::fsync(fd) == 0;
    if (!written && ::fstat(fd, &info) == 0 && std::uintmax_t(info.st_size) != *fileBytes_) {
        // A write cut short by a full device leaves a torn tail: the closing bracket goes back.
        if (::ftruncate(fd, off_t(*fileBytes_ - 1)) != 0 || ::pwrite(fd, "]", 1, off_t(*fileBytes_ - 1)) != 1)
            platform::Log::error(kSyncStoreLog, "the queue's end could not be put back; the next load recovers it");
    }
    ::close(fd);
    fileBytes_.reset();
    if (written) fileBytes_ = std::uintmax_t(info.st_size) - 1 + bytes.size();
    return written;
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

void SyncStore::forgetLastSync() {
    {
        std::lock_guard lock(mutex_);
        lastSyncedAt_.reset();
    }
    defaults_->remove(kLastSyncedAtKey);
}

APIResult<std::int64_t> SyncStore::push(const VelmarinAPI& api, const std::string& userId, const std::string& clientId,
                                        const std::optional<std::string>& deviceId,
                                        const std::optional<std::string>& deviceType, const ApplyCards& apply,
                                        const ApplyDeleted& applyDeleted, const Accepted& accepted) {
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

    std::vector<std::string> sentIds;
    {
        std::lock_guard lock(mutex_);
        std::set<std::string> sent;
        for (const auto& log : request.newLogs) sent.insert(log.id);
        std::erase_if(pending_, [&](const SyncReviewLog& log) { return sent.count(log.id) > 0; });
        persistLocked();
        sentIds.assign(sent.begin(), sent.end());
    }
    if (accepted && !sentIds.empty()) accepted(sentIds);
    bool applied = !apply || apply(response->updatedCards);
    if (applyDeleted && response->deletedCards && !response->deletedCards->empty())
        applied = applyDeleted(*response->deletedCards) && applied;
    if (!applied) {
        platform::Log::info(kSyncStoreLog, "card states not applied; the next exchange asks for them again");
        return response->logsAccepted;
    }
    {
        std::lock_guard lock(mutex_);
        lastSyncedAt_ = response->serverTime;
    }
    defaults_->setNumber(kLastSyncedAtKey, platform::secondsSince1970(response->serverTime));
    return response->logsAccepted;
}

void SyncStore::persistLocked() {
    // Until a whole write succeeds, what the file holds is unknown: appends wait for the next one.
    fileBytes_.reset();
    if (!file_.isRead()) return;  // the file is there but unread: keep it, hold the logs in memory
    std::vector<FileLog> logs;
    logs.reserve(pending_.size());
    for (const auto& log : pending_) logs.push_back({log});
    auto bytes = JsonCoder::review().encode(logs);
    if (!bytes) {
        platform::Log::error(kSyncStoreLog, "cannot encode the queue: " + bytes.error().message);
        return;
    }
    auto written = file_.writeChecked(*bytes, logs.size());
    behind_ = !written;
    lackedSpace_ = !written && written.error().code == platform::kNoSpaceCode;
    if (written) fileBytes_ = bytes->size();
}

std::optional<StoreFileLoader::SetAside> SyncStore::setAside() const {
    std::lock_guard lock(mutex_);
    return file_.setAside();
}

bool SyncStore::isWritten() const {
    std::lock_guard lock(mutex_);
    return !behind_;
}

bool SyncStore::lackedSpace() const {
    std::lock_guard lock(mutex_);
    return behind_ && lackedSpace_;
}

bool SyncStore::writeIfBehind() {
    std::lock_guard lock(mutex_);
    loadLocked();
    if (behind_) persistLocked();
    return !behind_;
}

}  // namespace velmarin
