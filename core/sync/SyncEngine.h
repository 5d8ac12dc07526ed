#pragma once
// SyncEngine: the open account's ratings on their way to the study server, and the server's card
// states on their way back. It stores every rating (the review cache, the pending-sync queue), keeps
// the device and the server in step with one exchange after each burst of ratings, and tells what
// waits: the status, the last sync time, the count of queued logs and a storage notice.
//
// Recording: ratings are stored one after the other, in the order given, each in the stores open when
// it was given. Every rating restarts a kSyncDebounce wait on the main actor's continuous clock; one
// exchange follows the last rating of a burst. A queue whose file could not be written keeps its logs
// in memory and is written again every kStorageRetry (and with every rating and exchange).
// Exchange: nothing is sent while no one is signed in (Host::signedInUser): the logs wait in the
// queue. Server states go to the vault (a local row changed at the same time or later wins, unless no
// rating of the card waits) and the review cache; deleted items leave the vault and the cache, and the
// host hears them (Host::deleted) to drop them from its deck. The status reads synced only while no
// log waits (in memory or on disk); a failed exchange reads error and is not retried by the engine.
//
// Observation: Host::changed hears every change of a published value, after it happened; an equal
// value notifies no one.
// Thread safety: main actor only; store and network work runs on the background pool. The tasks the
// engine starts itself hold it until they end (activeTasks counts them); its timers and the exchange's
// callbacks from the pool hold it weakly, so a dropped engine is never called back into. A coroutine
// the caller awaits (syncNow, flush) uses the engine until it finishes: the caller keeps it alive.
// Its owner detaches (detach) before it goes: the engine then calls no host again.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/VelmarinAPI.h"
#include "models/Card.h"
#include "models/Rating.h"
#include "native/NativeCore.h"
#include "runtime/Debouncer.h"
#include "runtime/Task.h"
#include "stores/StudyStore.h"

namespace velmarin {

class ReviewCache;
class SyncStore;

class SyncEngine : public std::enable_shared_from_this<SyncEngine> {
    struct Passkey {};

public:
    enum class Status { idle, syncing, synced, error };
    enum class Change { status, lastSyncedAt, pendingCount, storageNotice };
    struct Host {
        // The e-mail address the server knows the signed-in learner by; none while signed out.
        std::function<std::optional<std::string>()> signedInUser;
        std::function<void(Change)> changed;
        // Item keys the server deleted, already gone from the vault and the cache.
        std::function<void(const std::vector<std::string>&)> deleted;
    };

    static constexpr std::chrono::seconds kSyncDebounce{4};
    // How often queued logs that could not be written are written again.
    static constexpr std::chrono::seconds kStorageRetry{30};
    static constexpr const char* kStorageFullNotice = "Máy hết chỗ lưu trữ — chưa lưu được thẻ vừa chấm";
    static constexpr const char* kStorageFailedNotice =
        "Chưa lưu được thẻ vừa chấm vào máy; ứng dụng sẽ thử lại";
    // The vault could not store a rating (the queue took its log): the card's new state comes back
    // from the server with the next exchange.
    static constexpr const char* kVaultWriteFailedNotice =
        "Chưa lưu được thẻ vừa chấm vào máy; lượt chấm vẫn được gửi lên máy chủ";

    // The device is `deviceId` to the server, of the type `deviceType`.
    static std::shared_ptr<SyncEngine> create(std::shared_ptr<const VelmarinAPI> api, std::string deviceId,
                                              std::string deviceType, Host host);
    SyncEngine(Passkey, std::shared_ptr<const VelmarinAPI> api, std::string deviceId, std::string deviceType, Host host);
    SyncEngine(const SyncEngine&) = delete;
    SyncEngine& operator=(const SyncEngine&) = delete;

    Status status() const { return status_; }
    const std::optional<runtime::WallTime>& lastSyncedAt() const { return lastSyncedAt_; }
    std::int64_t pendingCount() const { return pendingCount_; }
    // Set while ratings wait in memory because the queue's file could not be written (a full device:
    // kStorageFullNotice, else kStorageFailedNotice); cleared once a later attempt has written them.
    // Set too, at once, when the vault could not store a rating (full: kStorageFullNotice, else
    // kVaultWriteFailedNotice), until a later rating is stored there or an exchange brings the
    // server's states into it.
    const std::optional<std::string>& storageNotice() const { return storageNotice_; }
    // Tasks the engine started itself and that have not finished.
    std::size_t activeTasks() const { return activeTasks_; }

    // The stores of the account whose data is open; what is in flight for the stores before keeps them.
    void open(std::shared_ptr<ReviewCache> cache, std::shared_ptr<SyncStore> sync);
    // The open queue's state once its file is read (a sync of other stores opened meanwhile is ignored).
    void loaded(const std::shared_ptr<SyncStore>& sync, std::optional<runtime::WallTime> last, std::size_t count);
    // A vault that begins empty must be sent every card state again: the next exchange is a full pull.
    void forgetLastSync();
    // The one sink of every rating: stores the card as given in the review cache and queues its log;
    // restarts the wait before the next exchange. `graded` says what the vault made of it: a review
    // the vault holds with its log (logId) has that log queued, and the vault keeps its copy until an
    // exchange has brought the log to the server; any other has a new log queued, timed when it is
    // stored; a vault write that failed is told.
    void record(const Card& card, Rating rating, const StudyStore::Graded& graded);
    // Logs queued by someone else into the open queue (the widget drain): counted, checked on disk and
    // sent with the next exchange.
    void queuedElsewhere();
    // One exchange with the server; its outcome goes to status. Never fails. Signed out: nothing.
    runtime::Task<void> syncNow();
    // Drops the waiting debounce and syncs at once.
    runtime::Task<void> flush();
    // The host goes: nothing is called back into it after this.
    void detach() { host_ = {}; }

private:
    struct UnstoredReview {
        Card card;
        Rating rating;
        std::optional<std::string> logId;  // the vault holds the review and this log
        runtime::WallTime at;
        std::shared_ptr<ReviewCache> cache;
        std::shared_ptr<SyncStore> sync;
    };

    // Runs `work` on the main actor's next turns, holding the engine until it ends.
    void spawnRetained(runtime::Task<void> work);
    static runtime::Task<void> retained(std::shared_ptr<SyncEngine> self, runtime::Task<void> work);
    runtime::Task<void> storeReviews();
    void vaultWriteFailed(const NativeCoreError& error);
    void showStorageNotice();
    // Reads whether the open queue's file holds its logs, tells the learner, and writes again later.
    runtime::Task<void> checkQueueWritten(bool writeAgain);
    void leaveSynced();
    void scheduleExchange();
    // False when an open vault refused a state.
    bool applySyncedCards(const std::vector<CardSyncDTO>& cards);
    void applyDeletedCards(const std::vector<std::string>& keys);

    template <class T>
    void assign(T& field, T value, Change change) {
        if (field == value) return;
        field = std::move(value);
        if (host_.changed) host_.changed(change);
    }

    // Constant after construction.
    const std::shared_ptr<const VelmarinAPI> api_;
    const std::string deviceId_;
    const std::string deviceType_;

    // Main actor only.
    Host host_;
    std::shared_ptr<ReviewCache> cache_;
    std::shared_ptr<SyncStore> sync_;
    Status status_ = Status::idle;
    std::optional<runtime::WallTime> lastSyncedAt_;
    std::int64_t pendingCount_ = 0;
    std::optional<std::string> storageNotice_;
    // Why storageNotice is set: the queue's file behind (true: for want of space), the last vault
    // write failed (the same).
    std::optional<bool> queueUnwritten_;
    std::optional<bool> vaultUnwritten_;
    runtime::TimerHandle storageRetry_;
    runtime::Debouncer exchangeWait_{kSyncDebounce};
    std::deque<UnstoredReview> unstoredReviews_;
    bool storingReviews_ = false;
    std::size_t activeTasks_ = 0;
};

}  // namespace velmarin
