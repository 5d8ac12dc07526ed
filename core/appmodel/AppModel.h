#pragma once
// AppModel: the application's root model, one per process. It owns the study server's client, every
// store of the learner's data (review cache, pending-sync queue, exam history, wrong-answer book,
// saved items, explanation service, streak), the deck being studied (dueQueue) and the learner's
// settings (gloss language, JLPT level, device identifier); it signs the learner in and out, loads
// decks, records every rating, keeps the device and the server in step, drains the ratings given in
// widgets and computes progress.
// It is composed of domain parts and wires them to its stores and deck: the learner's settings
// (LearnerSettings), the account session (who is signed in, AccountSession), the sync engine (the
// ratings' storing and the exchange with the server, SyncEngine), the deck service (the decks from the
// server, the vault and the cache, DeckService), the widget drain (drainWidgetQueue).
//
// Life: AppModel::create() builds it (the application: no client, the standard defaults store),
// opens the study data of the account last signed in (AccountFolder; before any sign-in, the
// signed-out folder), moving there any study data from before account folders, and starts the
// start-up task that loads the stores' files. A sign-in opens the account's own folder: its vault,
// its stores, its settings, and an empty deck. Nothing of a sign-in survives the process. Nothing is
// cleared on sign-out but the user and the explanation service's server settings; the account's data
// stays open, and nothing is sent, until the next sign-in.
//
// Observation: addObserver() hears every change of a published property (Property); a set to an
// equal value notifies no one, except dueQueue and onDeckChanged, which have no equality and always
// notify. Observers run on the main actor, synchronously, after the value has changed.
//
// Settings in the model's defaults store: "velmarin_gloss_lang" (absent: "vi"), "velmarin_selected_level"
// ("N5"), "velmarin_device_id" (created once), "velmarin_email" (last successful sign-in). The streak and
// the last sync time are the account's: "settings.json" in its folder.
//
// Sync (SyncEngine): every rating restarts a 4 s wait on the main actor's continuous clock; one
// exchange follows the last rating of a burst. The status reads synced only while no log waits (in
// memory or on disk). Server states go to the vault (a local row updated at the same time or later
// wins) and the review cache; deleted items leave the vault, the cache and the deck. Nothing is sent
// while no one is signed in: the logs wait in the account's queue for its next sign-in.
//
// Thread safety: main actor only. Store and network work runs on the background pool; every task the
// model starts itself holds it, and every task of the sync engine holds the engine (its timers and
// the apply steps of an exchange weakly), so the model may be released at any time: it detaches the
// engine as it goes, and what the engine still finishes reaches the stores only. A coroutine the
// caller awaits (loadDeck, syncNow, login, …) uses the model until it finishes: the caller keeps it
// alive until then.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "account/AccountSession.h"
#include "appmodel/DamageNotices.h"
#include "appmodel/ProgressStats.h"
#include "api/VelmarinAPI.h"
#include "deck/DeckService.h"
#include "models/Card.h"
#include "models/Rating.h"
#include "native/NativeCore.h"
#include "passive/PassiveSurfaces.h"
#include "runtime/Task.h"
#include "scheduling/DueQueue.h"
#include "settings/LearnerSettings.h"
#include "stores/StudyStore.h"
#include "sync/SyncEngine.h"
#include "system/DefaultsStore.h"

namespace velmarin {

class ExamHistory;
class ExplainCache;
class ExplainService;
class ReviewCache;
class SavedItemsStore;
class StreakStore;
class SyncStore;
class WrongAnswerBook;

class AppModel : public std::enable_shared_from_this<AppModel> {
    struct Passkey {};

public:
    using SyncStatus = SyncEngine::Status;
    enum class Property {
        user, authError, glossLang, selectedLevel, dueQueue, isOfflineDeck, onDeckChanged,
        syncStatus, lastSyncedAt, pendingSyncCount, vaultNotice, studyFolder, storageNotice, queueNotice,
        listNotice,
    };
    // The files of entries a damaged copy of which is set aside, and the learner told what was lost.
    enum class DamagedList { pendingSync, widgetQueue, savedItems, wrongAnswers, examHistory, settings };
    using DamageNotice = DamageNotices::Notice;
    using DeckChanged = std::function<void(const std::vector<Card>&)>;
    using Observer = std::function<void(Property)>;
    using ProgressStats = velmarin::ProgressStats;
    using WeakItem = velmarin::WeakItem;

    static constexpr const char* kEmailKey = "velmarin_email";
    static constexpr const char* kVaultSetAsideNotice =
        "Dữ liệu học trên máy này bị hỏng nên đã được cất riêng; ứng dụng đã tạo một kho dữ liệu mới.";

    // api: none builds a client on VelmarinAPI::configuredBase() (production, or VELMARIN_SERVER_URL).
    // standardDefaults: where versions before account folders kept the streak and the last sync time
    // (tests give their own).
    // Must be called on the main actor.
    static std::shared_ptr<AppModel> create(
        std::shared_ptr<VelmarinAPI> api = nullptr,
        std::shared_ptr<platform::DefaultsStore> defaults = platform::DefaultsStore::standard(),
        std::shared_ptr<platform::DefaultsStore> standardDefaults = platform::DefaultsStore::standard());

    AppModel(Passkey, std::shared_ptr<VelmarinAPI> api, std::shared_ptr<platform::DefaultsStore> defaults,
             std::shared_ptr<platform::DefaultsStore> standardDefaults);
    ~AppModel();
    AppModel(const AppModel&) = delete;
    AppModel& operator=(const AppModel&) = delete;

    // --- Published state -------------------------------------------------------------------------
    const std::optional<UserDTO>& user() const { return account_.user(); }
    bool isLoggedIn() const { return account_.user().has_value(); }
    const std::optional<std::string>& authError() const { return account_.authError(); }
    // The sign-in screen sets the text of a provider's failure here, and clears it, itself.
    void setAuthError(std::optional<std::string> text) { account_.setAuthError(std::move(text)); }
    const std::string& glossLang() const { return settings_.glossLang(); }
    const std::string& selectedLevel() const { return settings_.selectedLevel(); }
    const DueQueue& dueQueue() const { return dueQueue_; }
    bool isOfflineDeck() const { return isOfflineDeck_; }
    SyncStatus syncStatus() const { return engine_->status(); }
    const std::optional<runtime::WallTime>& lastSyncedAt() const { return engine_->lastSyncedAt(); }
    std::int64_t pendingSyncCount() const { return engine_->pendingCount(); }
    const std::string& deviceId() const { return settings_.deviceId(); }
    // Set when an account's vault could not be opened, or was found damaged (at start by SQLite's quick
    // check, or while studying by a call answering "malformed" or "not a database"), and was set aside
    // for a new one, which the next exchange fills from the server; the page shows it. Told as the
    // damage notices below are: to whom it belongs, until read (damageNoticeRead(DamageNotice::vault)).
    const std::optional<std::string>& vaultNotice() const { return vaultNotice_; }

    // Set while ratings wait in memory because the queue's file could not be written (a full device:
    // SyncEngine::kStorageFullNotice); the study screen shows it. Cleared once a later attempt (every
    // SyncEngine::kStorageRetry, and with every rating and exchange) has written them. Set too, at once,
    // when the vault could not store a rating (full: kStorageFullNotice, else kVaultWriteFailedNotice), until a
    // later rating is stored there or an exchange brings the server's states into it.
    const std::optional<std::string>& storageNotice() const { return engine_->storageNotice(); }

    // Set when a queue of ratings (an account's, waiting for the server, or the widgets') was found
    // damaged and set aside and lost ratings the vault could not give back, or may have lost an unknown
    // number: what was lost (damageNoticeText, a line for each damage), told to whom it belongs
    // (DamageNotices): an account's damage only in that account's session, once it is signed in; the
    // damage of no account's data at once. A line leaves once read (damageNoticeRead). A damage that
    // lost nothing is logged, not told.
    const std::optional<std::string>& queueNotice() const { return queueNotice_; }
    // The same for an account's saved items, wrong-answer list, exam history and settings (and the
    // application's own settings).
    const std::optional<std::string>& listNotice() const { return listNotice_; }
    // The learner read the notice as it stands: its lines are not told again.
    void damageNoticeRead(DamageNotice notice);
    // "Danh sách … bị hỏng …": the count lost and the count kept, or that some could not be read, how
    // many unknown (and the count kept, when any was); for settings, that they start again from their
    // defaults.
    static std::string damageNoticeText(DamagedList list, std::optional<std::size_t> lost, std::size_t kept);

    std::uint64_t addObserver(Observer observer);
    void removeObserver(std::uint64_t id);

    // Set once by passive learning: hears the cards of every new deck, in the deck's stored order.
    void setOnDeckChanged(DeckChanged callback);
    void setPassiveSurfaces(PassiveSurfaces surfaces) { surfaces_ = std::move(surfaces); }

    // --- Stores of the open account's study data (replaced at a sign-in to another account) -----------
    // The open account's folder (AccountFolder); studyFolder is told when another one is opened.
    const std::filesystem::path& studyFolder() const { return studyFolder_; }
    const std::shared_ptr<VelmarinAPI>& api() const { return api_; }
    const std::shared_ptr<ReviewCache>& reviewCache() const { return reviewCache_; }
    const std::shared_ptr<SyncStore>& sync() const { return sync_; }
    const std::shared_ptr<ExamHistory>& examHistory() const { return examHistory_; }
    const std::shared_ptr<ExplainService>& explain() const { return explain_; }
    WrongAnswerBook& wrongBook() { return *wrongBook_; }
    SavedItemsStore& savedItems() { return *savedItems_; }
    StreakStore& streak() { return *streak_; }

    // --- Settings ---------------------------------------------------------------------------------
    // Stores the language on every set; a new language re-resolves the deck's meanings, tells
    // onDeckChanged and hands the new language to the explanation service.
    void setGlossLang(std::string lang);
    // Any text is accepted and stored; the deck is not reloaded.
    void selectLevel(std::string level);
    // A card's or DTO's picture path against the study server (VelmarinAPI::imageURL). Any thread.
    std::optional<std::string> imageURL(const std::optional<std::string>& path) const;

    // --- Review recording and sync (SyncEngine) ---------------------------------------------------
    // The one sink of every rating: counts the streak now; the sync engine stores the card as given
    // in the review cache and queues its log in a task, and restarts the 4 s wait before the next
    // exchange (SyncEngine::record).
    void recordReview(const Card& card, Rating rating, const StudyStore::Graded& graded = {});
    // One exchange with the server; its outcome goes to syncStatus. Never fails. Signed out: nothing.
    runtime::Task<void> syncNow();
    // Drops the waiting debounce and syncs at once.
    runtime::Task<void> flushSync();

    // --- Decks ------------------------------------------------------------------------------------
    // The selected level's vocabulary from the server (at most 200), into the vault, with memory from
    // the vault's due rows, else the review cache; on a server failure the vault's due cards of the
    // level, else the cached cards of the level (isOfflineDeck true); with neither, authError. Signed
    // in, the widget ratings are drained as the deck is published (its cards are not dealt unrated).
    runtime::Task<void> loadDeck();
    // The cards of lesson `lessonNo` of the course "jlpt-<level in lower case>", hydrated; empty on
    // any failure.
    runtime::Task<std::vector<Card>> lessonDeck(std::string level, std::int64_t lessonNo);
    // The same cards in order, upserted into the vault, each with the vault's due memory, else the
    // review cache's, else its own.
    runtime::Task<std::vector<Card>> hydrateDeck(std::vector<Card> cards);

    // --- Accounts ---------------------------------------------------------------------------------
    // The account session signs in (AccountSession: user or authError). Success (registrations too):
    // "velmarin_email" stored, the account's study data opened (and loaded) unless it is open
    // already, the widget ratings drained, one exchange, then the signed-in identity handed to the explanation service and the
    // synced stores.
    runtime::Task<void> login(std::string email, std::string password);
    runtime::Task<void> loginOAuth(std::string provider, std::string email, std::optional<std::string> name,
                                   std::optional<std::string> token, std::optional<std::string> avatarUrl);
    runtime::Task<void> registerAccount(std::string email, std::string password, std::string name);
    // The session signs out (the server told, the user forgotten), then the explanation service's
    // settings are forgotten.
    runtime::Task<void> logout();

    // --- Widget ratings ---------------------------------------------------------------------------
    // Applies the ratings queued by the widget extension to the open account (drainWidgetQueue: each
    // exactly once, at the time it was given, or put back, or dropped); the review cache and the deck
    // take the rated states, the next exchange is scheduled, and without a deck the snapshot is
    // rewritten without the rated cards. Runs without suspending.
    void drainWidgetReviews();
    // A card notification's rating, already reviewed in the vault and its log queued: the review cache
    // and the deck take the vault's new state of the card, as a drained rating's, so the card moves on.
    void notificationRated(const std::string& itemKey);

    // --- Progress ---------------------------------------------------------------------------------
    // Statistics over every vault row; empty statistics without a vault.
    ProgressStats progressStats(const std::optional<GlossTable>& gloss) const;
    // The same on any thread, with the gloss language, the time and the calendar taken beforehand on
    // the main actor: reading a vault of thousands of rows takes milliseconds the main actor should
    // not be blocked for.
    static ProgressStats progressStats(const std::optional<GlossTable>& gloss, const std::string& glossLang,
                                       runtime::WallTime now, const platform::Calendar& calendar);
    // One card per weak item, in order: the cached card, else one built from the item; hydrated.
    runtime::Task<std::vector<Card>> weakDeck(std::vector<WeakItem> items);

    // Tasks the model started itself and that have not finished (the host and tests wait on it).
    std::size_t activeTasks() const { return activeTasks_ + engine_->activeTasks(); }

private:
    void start();
    // Builds the stores over `folder` and opens its vault; loading is loadStores's.
    void openStudyData(const std::filesystem::path& folder);
    // True when the folder's own vault is open (a new one included).
    bool openVault(const std::filesystem::path& file);
    // Sets the vault file aside, opens a new one, forgets the last sync and tells the learner; false
    // when the file could not be moved.
    bool replaceDamagedVault(const std::filesystem::path& file);
    void vaultDamaged(std::uint64_t generation);
    runtime::Task<void> loadStores();
    runtime::Task<void> updateExplainCloud();

    // Runs `work` on the main actor's next turns, holding the model until it ends.
    void spawnRetained(runtime::Task<void> work);
    static runtime::Task<void> retained(std::shared_ptr<AppModel> self, runtime::Task<void> work);

    // Queues the logs the open vault held at its opening that the queue lacks (reviews stored by a
    // process that ended before its queue had them, or lost with a damaged queue file); the vault
    // keeps each until the server has taken it. Answers how many were queued.
    runtime::Task<std::size_t> queueVaultLogs();
    // The callbacks through which the sync engine reaches the model, until the model detaches it.
    SyncEngine::Host syncHost();
    // Items the server deleted leave the deck.
    void dropDeleted(const std::vector<std::string>& keys);

    // What a sign-in of `email` opens, once the session holds its user.
    runtime::Task<void> openSignedIn(std::string email);

    void publishDeck(std::vector<Card> cards, bool offline);
    void callDeckChanged(const std::vector<Card>& cards);

    // Sets a published property; an equal value is no change and notifies no one.
    template <class T>
    void assign(T& field, T value, Property property) {
        if (field == value) return;
        field = std::move(value);
        notify(property);
    }
    void setDueQueue(DueQueue queue);
    void notify(Property property);
    // Adds a line for a damage of `account`'s data ("" for no account's) to a notice (each damage is
    // found once: a store reads its file once), told when it belongs to whoever is there.
    void tellDamage(DamageNotice notice, DamagedList list, std::optional<std::size_t> lost, std::size_t kept,
                    std::string account);
    // The notices as DamageNotices tells them now.
    void publishNotices();

    // Constant after construction.
    const std::shared_ptr<VelmarinAPI> api_;
    const std::shared_ptr<platform::DefaultsStore> defaults_;
    const std::shared_ptr<platform::DefaultsStore> standardDefaults_;

    // Main actor only.
    LearnerSettings settings_;
    AccountSession account_;
    // Built before the study data opens, which hands them its stores; the engine is detached by the
    // destructor.
    const std::shared_ptr<SyncEngine> engine_;
    DeckService deck_;

    // The open account's study data. Main actor only; tasks on the pool hold their own references.
    std::filesystem::path studyFolder_;
    std::shared_ptr<ReviewCache> reviewCache_;
    std::shared_ptr<SyncStore> sync_;
    std::shared_ptr<ExamHistory> examHistory_;
    std::shared_ptr<ExplainCache> explainCache_;
    std::shared_ptr<ExplainService> explain_;
    std::unique_ptr<WrongAnswerBook> wrongBook_;
    std::unique_ptr<SavedItemsStore> savedItems_;
    std::unique_ptr<StreakStore> streak_;

    // Main actor only.
    DueQueue dueQueue_;
    bool isOfflineDeck_ = false;
    DeckChanged onDeckChanged_;
    std::optional<std::string> vaultNotice_;
    DamageNotices damageNotices_;
    std::optional<std::string> queueNotice_;
    std::optional<std::string> listNotice_;
    // The logs the open vault held when it was opened, for the queue they belong to.
    std::shared_ptr<SyncStore> vaultLogsFor_;
    std::vector<SyncReviewLog> vaultLogs_;
    // Counts the vaults opened; read by the damage report on any thread.
    std::atomic<std::uint64_t> vaultGeneration_{0};
    PassiveSurfaces surfaces_;
    std::map<std::uint64_t, Observer> observers_;
    std::uint64_t nextObserverId_ = 0;
    std::size_t activeTasks_ = 0;
};

}  // namespace velmarin
