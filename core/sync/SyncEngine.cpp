#include "sync/SyncEngine.h"

#include <future>
#include <set>
#include <tuple>

#include "models/CurrentTime.h"
#include "models/ItemKey.h"
#include "stores/ReviewCache.h"
#include "stores/SyncStore.h"
#include "system/Log.h"

namespace velmarin {

using platform::Log;

namespace {
constexpr const char* kSyncEngineLog = "app-sync";

// SQLite's words for a write the file could not take, as opposed to a state the vault refuses.
bool isStorageFailure(const NativeCoreError& error) {
    if (NativeCore::isDamage(error)) return true;
    for (const char* words : {"disk is full", "disk I/O error", "database is locked", "readonly database"})
        if (error.message.find(words) != std::string::npos) return true;
    return false;
}

runtime::Task<void> updateCachedMemories(std::shared_ptr<ReviewCache> cache,
                                         std::vector<std::pair<std::string, MemoryState>> memories) {
    auto cacheUpdate = runtime::onBackground([cache, memories] {
        for (const auto& [key, memory] : memories) cache->updateMemory(key, memory);
    });
    co_await cacheUpdate;
}

runtime::Task<void> removeCached(std::shared_ptr<ReviewCache> cache, std::vector<std::string> keys) {
    auto cacheRemoval = runtime::onBackground([cache, keys] {
        for (const std::string& key : keys) cache->remove(key);
    });
    co_await cacheRemoval;
}

// Runs `work` on the main actor and waits for its answer (false when the main actor does not answer
// in time: the program is stopping). Only the posted work holds the promise, so a loop that has ended
// (and drops the work unrun) answers false at once.
template <class Work>
bool onMainActorAndWait(Work work) {
    auto answer = std::make_shared<std::promise<bool>>();
    auto answered = answer->get_future();
    runtime::MainActor::post([work = std::move(work), answer]() mutable { answer->set_value(work()); });
    answer.reset();
    if (answered.wait_for(std::chrono::seconds(5)) != std::future_status::ready) return false;
    try {
        return answered.get();
    } catch (const std::future_error&) {  // dropped unrun: a broken promise
        return false;
    }
}
}  // namespace

std::shared_ptr<SyncEngine> SyncEngine::create(std::shared_ptr<const VelmarinAPI> api, std::string deviceId,
                                               std::string deviceType, Host host) {
    return std::make_shared<SyncEngine>(Passkey{}, std::move(api), std::move(deviceId), std::move(deviceType),
                                        std::move(host));
}

SyncEngine::SyncEngine(Passkey, std::shared_ptr<const VelmarinAPI> api, std::string deviceId, std::string deviceType,
                       Host host)
    : api_(std::move(api)), deviceId_(std::move(deviceId)), deviceType_(std::move(deviceType)), host_(std::move(host)) {}

void SyncEngine::open(std::shared_ptr<ReviewCache> cache, std::shared_ptr<SyncStore> sync) {
    cache_ = std::move(cache);
    sync_ = std::move(sync);
}

void SyncEngine::loaded(const std::shared_ptr<SyncStore>& sync, std::optional<runtime::WallTime> last,
                        std::size_t count) {
    if (sync != sync_) return;  // another account's data was opened meanwhile
    assign(lastSyncedAt_, last, Change::lastSyncedAt);
    assign(pendingCount_, std::int64_t(count), Change::pendingCount);
}

void SyncEngine::forgetLastSync() {
    if (!sync_->lastSyncedAt()) return;
    Log::info(kSyncEngineLog, "the vault begins empty: the next exchange asks for every card state");
    sync_->forgetLastSync();
    assign(lastSyncedAt_, std::optional<runtime::WallTime>(), Change::lastSyncedAt);
}

void SyncEngine::record(const Card& card, Rating rating, const StudyStore::Graded& graded) {
    leaveSynced();
    if (graded.logId && vaultUnwritten_) {
        vaultUnwritten_.reset();
        showStorageNotice();
    }
    if (graded.failure && NativeCore::vaultReady()) vaultWriteFailed(*graded.failure);
    unstoredReviews_.push_back({card, rating, graded.logId, graded.at, cache_, sync_});
    if (!storingReviews_) {
        storingReviews_ = true;
        spawnRetained(storeReviews());
    }
    scheduleExchange();
}

void SyncEngine::queuedElsewhere() {
    assign(pendingCount_, std::int64_t(sync_->pendingCount()), Change::pendingCount);
    leaveSynced();
    spawnRetained(checkQueueWritten(/*writeAgain=*/false));
    scheduleExchange();
}

void SyncEngine::leaveSynced() {
    if (status_ == Status::synced) assign(status_, Status::idle, Change::status);
}

void SyncEngine::vaultWriteFailed(const NativeCoreError& error) {
    if (!isStorageFailure(error)) return;
    vaultUnwritten_ = error.message.find("full") != std::string::npos;
    showStorageNotice();
}

void SyncEngine::showStorageNotice() {
    std::optional<std::string> text;
    if (queueUnwritten_.value_or(false) || vaultUnwritten_.value_or(false)) text = kStorageFullNotice;
    else if (vaultUnwritten_) text = kVaultWriteFailedNotice;
    else if (queueUnwritten_) text = kStorageFailedNotice;
    assign(storageNotice_, std::move(text), Change::storageNotice);
}

// One task stores the ratings one after the other, in the order they were given: separate tasks would
// race on the pool, and two ratings of one card could reach the queue (and the server's replay)
// swapped.
runtime::Task<void> SyncEngine::storeReviews() {
    // Also when a store throws: the next rating must start a new task.
    struct Finished {
        bool& storing;
        ~Finished() { storing = false; }
    } finished{storingReviews_};
    while (!unstoredReviews_.empty()) {
        UnstoredReview review = std::move(unstoredReviews_.front());
        unstoredReviews_.pop_front();
        auto cacheSave = runtime::onBackground([cache = review.cache, card = review.card] { cache->save(card); });
        co_await cacheSave;
        // A review the vault holds keeps its log's id and moment; its copy in the vault stays until the
        // server has taken the log, so a queue file lost or damaged meanwhile costs nothing.
        const runtime::WallTime at = review.logId ? review.at : currentWallTime();
        auto enqueue = runtime::onBackground([sync = review.sync, key = review.card.itemKey, rating = review.rating, at,
                                              id = review.logId] {
            sync->enqueue(key, rating, at, id);
            return sync->pendingCount();
        });
        const std::size_t count = co_await enqueue;
        if (review.sync == sync_) assign(pendingCount_, std::int64_t(count), Change::pendingCount);
    }
    auto checking = checkQueueWritten(/*writeAgain=*/false);
    co_await checking;
}

runtime::Task<void> SyncEngine::checkQueueWritten(bool writeAgain) {
    const std::shared_ptr<SyncStore> sync = sync_;
    auto state = runtime::onBackground([sync, writeAgain] {
        const bool written = writeAgain ? sync->writeIfBehind() : sync->isWritten();
        return std::make_pair(written, sync->lackedSpace());
    });
    const auto [written, lackedSpace] = co_await state;
    if (sync != sync_) co_return;
    if (written) {
        storageRetry_.cancel();
        queueUnwritten_.reset();
        showStorageNotice();
        co_return;
    }
    // The ratings are in memory and go with the next exchange; the file is written again later.
    leaveSynced();
    queueUnwritten_ = lackedSpace;
    showStorageNotice();
    if (storageRetry_.isActive()) co_return;
    storageRetry_ = runtime::MainActor::after(kStorageRetry, [weak = weak_from_this()] {
        if (auto self = weak.lock()) self->spawnRetained(self->checkQueueWritten(/*writeAgain=*/true));
    });
}

void SyncEngine::scheduleExchange() {
    exchangeWait_.schedule([weak = weak_from_this()] {
        if (auto self = weak.lock()) self->spawnRetained(self->syncNow());
    });
}

runtime::Task<void> SyncEngine::flush() {
    exchangeWait_.cancel();
    auto exchange = syncNow();
    co_await exchange;
}

runtime::Task<void> SyncEngine::syncNow() {
    const std::optional<std::string> userId = host_.signedInUser ? host_.signedInUser() : std::nullopt;
    if (!userId) {
        // The logs are the open account's; sent under no one, or another learner, they would be lost.
        Log::debug(kSyncEngineLog, "no exchange while no one is signed in");
        co_return;
    }
    assign(status_, Status::syncing, Change::status);

    // The queue calls these on the pool thread of the exchange; they hand the work to the main actor
    // and wait for it, and do nothing once the engine is gone or another account's data is open: the
    // queue then keeps its last sync time, and the states come again with the next exchange.
    std::weak_ptr<SyncEngine> weak = weak_from_this();
    const std::shared_ptr<SyncStore> sync = sync_;
    SyncStore::ApplyCards apply = [weak, sync](const std::vector<CardSyncDTO>& cards) {
        return onMainActorAndWait([weak, sync, cards] {
            auto self = weak.lock();
            return self && self->sync_ == sync && self->applySyncedCards(cards);
        });
    };
    SyncStore::ApplyDeleted applyDeleted = [weak, sync](const std::vector<std::string>& keys) {
        return onMainActorAndWait([weak, sync, keys] {
            auto self = weak.lock();
            if (!self || self->sync_ != sync) return false;
            self->applyDeletedCards(keys);
            return true;
        });
    };
    // The server has the logs: their copies in the vault go (ids another vault does not hold, after a
    // switch of accounts meanwhile, remove nothing there; that account's copies are sent again at its
    // next opening, and the server counts a log it has once).
    SyncStore::Accepted accepted = [](const std::vector<std::string>& ids) {
        if (!NativeCore::vaultReady()) return;
        if (auto removed = NativeCore::vaultLogsRemove(ids); !removed)
            Log::error(kSyncEngineLog, "logs the server took stay in the vault: " + removed.error().message);
    };
    auto exchange = runtime::onBackground([sync, api = api_, userId = *userId, deviceId = deviceId_,
                                           deviceType = deviceType_, apply, applyDeleted, accepted] {
        return sync->push(*api, userId, deviceId, deviceId, deviceType, apply, applyDeleted, accepted);
    });
    auto pushed = co_await exchange;
    if (!pushed) {
        Log::info(kSyncEngineLog, "sync failed: " + pushed.error().errorDescription());
        assign(status_, Status::error, Change::status);
        co_return;
    }
    auto queueState = runtime::onBackground([sync] {
        // Logs the server took leave the file now, if it can be written.
        const bool written = sync->writeIfBehind();
        return std::make_tuple(sync->lastSyncedAt(), sync->pendingCount(), written);
    });
    auto [last, count, written] = co_await queueState;
    if (sync != sync_) co_return;
    // A new sync time says the server's states reached the vault: a rating it could not store is
    // there now, as the server replayed it.
    if (vaultUnwritten_ && last && last != lastSyncedAt_ && count == 0) {
        vaultUnwritten_.reset();
        showStorageNotice();
    }
    // "Synced" says that nothing waits: not a log queued meanwhile, nor one the file could not take.
    const bool waiting = count > 0 || !written || !unstoredReviews_.empty();
    assign(status_, waiting ? Status::idle : Status::synced, Change::status);
    assign(lastSyncedAt_, last, Change::lastSyncedAt);
    assign(pendingCount_, std::int64_t(count), Change::pendingCount);
    if (!written || storageNotice_) {
        auto checking = checkQueueWritten(/*writeAgain=*/false);
        co_await checking;
    }
}

bool SyncEngine::applySyncedCards(const std::vector<CardSyncDTO>& cards) {
    // A card with no rating waiting to be sent has nothing the server lacks: its state from the server
    // includes every change made here, and replaces a row changed in the same second (the vault's
    // times are whole seconds, the server's are not: its newer state would lose to its own older one
    // stored a moment before, and the card would stay behind for good).
    std::set<std::string> unsent;
    for (const SyncReviewLog& log : sync_->pending()) unsent.insert(log.itemKey);
    for (const UnstoredReview& review : unstoredReviews_) unsent.insert(review.card.itemKey);

    bool stored = true;
    std::vector<std::pair<std::string, MemoryState>> memories;
    for (const CardSyncDTO& state : cards) {
        auto parts = splitItemKey(state.itemKey);
        if (!parts) {
            Log::info(kSyncEngineLog, "synced state of \"" + state.itemKey + "\" skipped: not a type and a key");
            continue;
        }
        // The vault keeps a row changed at the same time or later; a vault that is not open says so.
        auto written = NativeCore::vaultApply(parts->type, parts->key, state, !unsent.count(state.itemKey));
        // The cache follows the vault: a newer row kept there is the state the cache already has.
        if (written && !*written) continue;
        if (!written) {
            Log::debug(kSyncEngineLog, "synced state not in the vault: " + written.error().message);
            // A vault that could not store the state (full, damaged, busy) must be sent it again; a
            // state the vault refuses as such would be refused again, and must not hold back the rest.
            if (NativeCore::vaultReady() && isStorageFailure(written.error())) stored = false;
        }
        memories.emplace_back(state.itemKey, state.memory());
    }
    if (!memories.empty()) spawnRetained(updateCachedMemories(cache_, std::move(memories)));
    return stored;
}

void SyncEngine::applyDeletedCards(const std::vector<std::string>& keys) {
    for (const std::string& key : keys) {
        auto parts = splitItemKey(key);
        if (!parts) continue;  // never a vault row; it still leaves the cache and the host's deck
        auto deleted = NativeCore::vaultDelete(parts->type, parts->key);
        if (!deleted) Log::debug(kSyncEngineLog, "deleted item not removed from the vault: " + deleted.error().message);
    }
    spawnRetained(removeCached(cache_, keys));
    if (host_.deleted) host_.deleted(keys);
}

// Counted from the spawn, not from the first turn, so activeTasks() never reads 0 while one waits.
void SyncEngine::spawnRetained(runtime::Task<void> work) {
    ++activeTasks_;
    runtime::spawn(retained(shared_from_this(), std::move(work)));
}

runtime::Task<void> SyncEngine::retained(std::shared_ptr<SyncEngine> self, runtime::Task<void> work) {
    struct Finished {
        std::size_t& count;
        ~Finished() { --count; }
    } finished{self->activeTasks_};
    co_await work;
}

}  // namespace velmarin
