#include "appmodel/AppModel.h"

#include <algorithm>
#include <set>
#include <tuple>

#include "ai/ExplainCache.h"
#include "ai/ExplainService.h"
#include "appmodel/AccountFolder.h"
#include "models/CurrentTime.h"
#include "native/NativeCore.h"
#include "passive/SignedInAccount.h"
#include "passive/WidgetReviewQueue.h"
#include "stores/ExamHistory.h"
#include "stores/ReviewCache.h"
#include "stores/SavedItemsStore.h"
#include "stores/StreakStore.h"
#include "stores/SyncStore.h"
#include "stores/WrongAnswerBook.h"
#include "system/AppPaths.h"
#include "system/AtomicFile.h"
#include "system/Log.h"

namespace velmarin {

using platform::Log;

namespace {
constexpr const char* kAppModelLog = "app-model";
}  // namespace

std::shared_ptr<AppModel> AppModel::create(std::shared_ptr<VelmarinAPI> api,
                                           std::shared_ptr<platform::DefaultsStore> defaults,
                                           std::shared_ptr<platform::DefaultsStore> standardDefaults) {
    auto model = std::make_shared<AppModel>(Passkey{}, std::move(api), std::move(defaults), std::move(standardDefaults));
    // Reported on whichever thread met the damage; handled on the main actor, once per vault.
    NativeCore::setOnVaultDamaged([weak = std::weak_ptr<AppModel>(model)](const NativeCoreError&) {
        auto self = weak.lock();
        if (!self) return;
        runtime::MainActor::post([weak, generation = self->vaultGeneration_.load()] {
            if (auto held = weak.lock()) held->vaultDamaged(generation);
        });
    });
    model->start();
    return model;
}

AppModel::AppModel(Passkey, std::shared_ptr<VelmarinAPI> api, std::shared_ptr<platform::DefaultsStore> defaults,
                   std::shared_ptr<platform::DefaultsStore> standardDefaults)
    : api_(api ? std::move(api) : std::make_shared<VelmarinAPI>()),
      defaults_(std::move(defaults)),
      standardDefaults_(std::move(standardDefaults)),
      settings_(defaults_),
      account_(api_, settings_.deviceId(), [this](AccountSession::Change change) {
          if (change == AccountSession::Change::user) {
              // Whoever signed in (or out), it is no account's session until that account's data is open.
              damageNotices_.setAudience(std::nullopt);
              publishNotices();
          }
          notify(change == AccountSession::Change::user ? Property::user : Property::authError);
      }),
      engine_(SyncEngine::create(api_, settings_.deviceId(), AccountSession::kDeviceType, syncHost())),
      deck_(api_, settings_) {
    // A missing folder is not fatal: the stores create it again before each write.
    auto folder = platform::AppPaths::ensureAppFolder();
    if (!folder) Log::error(kAppModelLog, "app folder not created: " + folder.error().message);
    else damageNotices_.keepIn(*folder / kDamageNoticesFileName);

    // The learner last signed in is the one most likely to sign in again, and owns whatever study
    // data was kept before each account had a folder.
    const std::filesystem::path study = startFolder(*defaults_);
    auto settings = platform::DefaultsStore::atFile(study / kAccountSettingsFileName);
    adoptLegacyStudyData(study, *standardDefaults_, *settings);
    // The application's settings are no account's: their damage is told at once. The opened folder's
    // are its account's, told at its sign-in, or no one's (the signed-out folder, which a damage of the
    // application's settings opens: both found damaged are one line, both went back to their defaults).
    // The folder's damage, taken here, is not taken again on opening.
    const bool appSettingsLost = defaults_->takeSetAside();
    const bool accountSettingsLost = settings->takeSetAside();
    const std::string account = accountTag(study);
    if (appSettingsLost) tellDamage(DamageNotice::list, DamagedList::settings, std::nullopt, 0, "");
    if (accountSettingsLost && !(appSettingsLost && account.empty()))
        tellDamage(DamageNotice::list, DamagedList::settings, std::nullopt, 0, account);
    openStudyData(study);
}

// The engine's own tasks may outlive the model: they must find no model to call.
AppModel::~AppModel() { engine_->detach(); }

SyncEngine::Host AppModel::syncHost() {
    return {
        .signedInUser = [this]() -> std::optional<std::string> {
            if (!isLoggedIn()) return std::nullopt;
            return account_.user()->email;
        },
        .changed =
            [this](SyncEngine::Change change) {
                switch (change) {
                    case SyncEngine::Change::status: notify(Property::syncStatus); break;
                    case SyncEngine::Change::lastSyncedAt: notify(Property::lastSyncedAt); break;
                    case SyncEngine::Change::pendingCount: notify(Property::pendingSyncCount); break;
                    case SyncEngine::Change::storageNotice: notify(Property::storageNotice); break;
                }
            },
        .deleted = [this](const std::vector<std::string>& keys) { dropDeleted(keys); },
    };
}

void AppModel::openStudyData(const std::filesystem::path& folder) {
    // An account's folder is named by its e-mail address: only its owner may list it.
    if (auto made = platform::ensureFolder(folder); !made) Log::error(kAppModelLog, "study folder not created: " + made.error().message);
    studyFolder_ = folder;
    const std::string account = accountTag(folder);
    auto settings = platform::DefaultsStore::atFile(folder / kAccountSettingsFileName);
    if (settings->takeSetAside()) tellDamage(DamageNotice::list, DamagedList::settings, std::nullopt, 0, account);
    reviewCache_ = std::make_shared<ReviewCache>(folder / "review_cache.json");
    sync_ = std::make_shared<SyncStore>(folder / "pending_sync.json", settings);
    engine_->open(reviewCache_, sync_);
    deck_.open(reviewCache_);
    examHistory_ = std::make_shared<ExamHistory>(folder / "exam_history.json");
    explainCache_ = std::make_shared<ExplainCache>(folder / "explain_cache.json", runtime::MainActor::clock());
    explain_ = std::make_shared<ExplainService>(explainCache_);
    SavedItemsStore::SpotlightReindex reindex;
    if (savedItems_) reindex = savedItems_->spotlightReindex();
    wrongBook_ = std::make_unique<WrongAnswerBook>(folder);
    savedItems_ = std::make_unique<SavedItemsStore>(folder);
    if (reindex) savedItems_->setSpotlightReindex(std::move(reindex));
    if (auto damaged = savedItems_->setAside())
        tellDamage(DamageNotice::list, DamagedList::savedItems, damaged->lost, damaged->kept, account);
    if (auto damaged = wrongBook_->setAside())
        tellDamage(DamageNotice::list, DamagedList::wrongAnswers, damaged->lost, damaged->kept, account);
    streak_ = std::make_unique<StreakStore>(settings);

    vaultLogs_.clear();
    vaultLogsFor_.reset();
    if (openVault(folder / kVaultFileName)) {
        // Read here, where the vault just opened is this folder's; queued by loadStores.
        auto held = NativeCore::vaultLogs();
        if (held) vaultLogs_ = std::move(*held);
        else Log::error(kAppModelLog, "the vault's waiting logs not read: " + held.error().message);
        vaultLogsFor_ = sync_;
    }
    notify(Property::studyFolder);
}

// A vault that cannot be opened, or that SQLite finds damaged, would fail again at every start: it is
// set aside like any damaged file (its journal with it) and a new one begins, and the learner is told.
// A vault that begins empty (set aside, or new for an account that has synced before) must be sent
// every card state again: the last sync time is forgotten, so the next exchange is a full pull.
bool AppModel::openVault(const std::filesystem::path& file) {
    ++vaultGeneration_;
    std::error_code error;
    const bool existed = std::filesystem::exists(file, error);
    // SQLite opens an empty file as a new vault; for an account that has synced, it is a vault that
    // lost everything (cut to nothing while the program was stopped), told and filled again like any
    // damaged one. Never synced, it holds nothing the learner had: a start that ended before the
    // vault's first write.
    if (existed && std::filesystem::file_size(file, error) == 0 && !error && sync_->lastSyncedAt()) {
        Log::error(kAppModelLog, "the vault is an empty file; it is set aside and filled again from the server");
        return replaceDamagedVault(file) && NativeCore::vaultReady();
    }
    auto vault = NativeCore::initializeVault(file);
    if (vault) {
        if (!existed) engine_->forgetLastSync();
        return true;
    }
    Log::error(kAppModelLog, "vault not opened: " + vault.error().message);
    if (!existed) return false;  // nothing to set aside: studying without a vault
    return replaceDamagedVault(file);
}

bool AppModel::replaceDamagedVault(const std::filesystem::path& file) {
    ++vaultGeneration_;
    // The open connection closes first: closing later, it would delete the journal by its name, which
    // by then is the new vault's.
    if (NativeCore::vaultReady()) {
        if (auto parked = NativeCore::initializeVault(":memory:"); !parked)
            Log::error(kAppModelLog, "damaged vault not closed: " + parked.error().message);
    }
    auto aside = platform::moveAside(file);
    if (!aside) {
        Log::error(kAppModelLog, "vault not moved aside, studying without it: " + aside.error().message);
        return false;
    }
    for (const char* journal : {"-wal", "-shm"}) {
        auto companion = std::filesystem::path(file.string() + journal);
        std::error_code error;
        if (std::filesystem::exists(companion)) std::filesystem::rename(companion, aside->string() + journal, error);
        if (error) Log::error(kAppModelLog, "vault journal not moved aside: " + error.message());
    }
    Log::error(kAppModelLog, "unusable vault kept as " + aside->filename().string());
    auto vault = NativeCore::initializeVault(file);
    if (!vault) Log::error(kAppModelLog, "new vault not opened, studying without it: " + vault.error().message);
    engine_->forgetLastSync();
    damageNotices_.add(DamageNotice::vault, accountTag(file.parent_path()), kVaultSetAsideNotice);
    publishNotices();
    return true;
}

// A damaged vault found while studying: set aside and replaced at once (every call after would fail
// too), and filled again from the server by an exchange.
void AppModel::vaultDamaged(std::uint64_t generation) {
    if (generation != vaultGeneration_) return;  // another report of a vault already replaced
    Log::error(kAppModelLog, "the vault is damaged; it is set aside and filled again from the server");
    if (!replaceDamagedVault(studyFolder_ / kVaultFileName)) return;
    if (isLoggedIn()) spawnRetained(syncNow());
}

void AppModel::start() {
    SignedInAccount::write(std::nullopt);  // no sign-in survives the process: board ratings wait, and say so
    spawnRetained(loadStores());
}

runtime::Task<void> AppModel::loadStores() {
    // The folder's damage is its account's, told to it even when another account's data opens meanwhile.
    const std::string account = accountTag(studyFolder_);
    // One store after the other, each on the pool: the main actor never reads a file.
    auto cacheLoad = runtime::onBackground([cache = reviewCache_] { cache->load(); });
    co_await cacheLoad;
    auto queueLoad = runtime::onBackground([sync = sync_] { sync->load(); });
    co_await queueLoad;
    auto vaultLogsQueued = queueVaultLogs();
    const std::size_t refilled = co_await vaultLogsQueued;
    auto historyLoad = runtime::onBackground([history = examHistory_] {
        history->load();
        return history->setAside();
    });
    const auto historyDamage = co_await historyLoad;
    if (historyDamage) tellDamage(DamageNotice::list, DamagedList::examHistory, historyDamage->lost, historyDamage->kept, account);
    auto explanationsLoad = runtime::onBackground([explain = explain_] { explain->load(); });
    co_await explanationsLoad;
    auto queueState = runtime::onBackground(
        [sync = sync_] { return std::make_tuple(sync->lastSyncedAt(), sync->pendingCount(), sync->setAside()); });
    const std::shared_ptr<SyncStore> loaded = sync_;
    auto [last, count, damaged] = co_await queueState;
    if (damaged) {
        // The vault's copies stand in for what the damaged file lost; only what neither held is lost.
        std::optional<std::size_t> lost = damaged->lost;
        if (lost) *lost -= std::min(*lost, refilled);
        if (lost == std::size_t(0)) Log::info(kAppModelLog, "the damaged queue's logs were all queued again from the vault");
        tellDamage(DamageNotice::queue, DamagedList::pendingSync, lost, damaged->kept + refilled, account);
    }
    if (loaded != sync_) co_return;  // a sign-in opened another account's data meanwhile
    engine_->loaded(loaded, last, count);
    // A damaged widget queue is set aside and told now; its whole ratings wait, whole, for the drain.
    auto widgetQueueRead = runtime::onBackground([] {
        WidgetReviewQueue::settle();
        return WidgetReviewQueue::takeDamage();
    });
    const auto widgetDamage = co_await widgetQueueRead;
    if (widgetDamage)
        tellDamage(DamageNotice::queue, DamagedList::widgetQueue, widgetDamage->lost, widgetDamage->kept, widgetDamage->account);
}

runtime::Task<std::size_t> AppModel::queueVaultLogs() {
    if (vaultLogs_.empty() || vaultLogsFor_ != sync_) co_return 0;
    std::vector<SyncReviewLog> logs = std::move(vaultLogs_);
    vaultLogs_.clear();
    // An id the queue holds already is not queued twice.
    auto queueing = runtime::onBackground([sync = sync_, logs] {
        std::size_t queued = 0;
        for (const SyncReviewLog& log : logs)
            if (sync->enqueue(log)) ++queued;
        return queued;
    });
    const std::size_t queued = co_await queueing;
    if (queued > 0) Log::info(kAppModelLog, std::to_string(queued) + " reviews of the vault were not in the queue; queued now");
    co_return queued;
}

std::string AppModel::damageNoticeText(DamagedList list, std::optional<std::size_t> lost, std::size_t kept) {
    struct Words {
        const char* list;
        const char* entries;  // what the list holds, counted
        const char* rest;     // the same, after "… còn lại"
    };
    const Words words = [list]() -> Words {
        switch (list) {
        case DamagedList::pendingSync: return {"Danh sách lượt chấm chờ đồng bộ", "lượt chấm", "lượt"};
        case DamagedList::widgetQueue: return {"Danh sách lượt chấm trên tiện ích", "lượt chấm", "lượt"};
        case DamagedList::savedItems: return {"Danh sách mục đã lưu", "mục", "mục"};
        case DamagedList::wrongAnswers: return {"Danh sách câu làm sai", "câu", "câu"};
        case DamagedList::examHistory: return {"Danh sách kết quả bài thi", "kết quả", "kết quả"};
        case DamagedList::settings: return {"Tệp cài đặt", "mục", "mục"};
        }
        return {"Danh sách", "mục", "mục"};
    }();
    const std::string head = std::string(words.list) + " bị hỏng nên đã được cất riêng; ";
    // Settings are one record: nothing of a damaged file is kept.
    if (list == DamagedList::settings)
        return head + "mục tiêu mỗi ngày, chuỗi ngày học và các cài đặt khác đã trở về mặc định.";
    if (!lost && kept == 0) return head + "không đọc được " + words.entries + " nào trong đó.";
    // How many were past a cut no one counted is not known: said so, never guessed.
    if (!lost)
        return head + "không đọc được một số " + words.entries + " trong đó (không rõ bao nhiêu), " + std::to_string(kept) +
               " " + words.rest + " còn lại vẫn được giữ.";
    if (kept == 0) return head + std::to_string(*lost) + " " + words.entries + " không đọc được đã bị mất.";
    return head + std::to_string(*lost) + " " + words.entries + " không đọc được đã bị mất, " + std::to_string(kept) +
           " " + words.rest + " còn lại vẫn được giữ.";
}

void AppModel::tellDamage(DamageNotice notice, DamagedList list, std::optional<std::size_t> lost, std::size_t kept,
                          std::string account) {
    if (lost == std::size_t(0)) {
        Log::info(kAppModelLog, "a damaged file was set aside; nothing in it was lost");
        return;
    }
    // Every damage is its own line, also one worded like a line told before (another account's file).
    damageNotices_.add(notice, std::move(account), damageNoticeText(list, lost, kept));
    publishNotices();
}

void AppModel::damageNoticeRead(DamageNotice notice) {
    damageNotices_.read(notice);
    publishNotices();
}

void AppModel::publishNotices() {
    assign(vaultNotice_, damageNotices_.text(DamageNotice::vault), Property::vaultNotice);
    assign(queueNotice_, damageNotices_.text(DamageNotice::queue), Property::queueNotice);
    assign(listNotice_, damageNotices_.text(DamageNotice::list), Property::listNotice);
}

// Counted from the spawn, not from the first turn, so activeTasks() never reads 0 while one waits.
void AppModel::spawnRetained(runtime::Task<void> work) {
    ++activeTasks_;
    runtime::spawn(retained(shared_from_this(), std::move(work)));
}

runtime::Task<void> AppModel::retained(std::shared_ptr<AppModel> self, runtime::Task<void> work) {
    struct Finished {
        std::size_t& count;
        ~Finished() { --count; }
    } finished{self->activeTasks_};
    co_await work;
}

// --- Observation ------------------------------------------------------------------------------------

std::uint64_t AppModel::addObserver(Observer observer) {
    const std::uint64_t id = ++nextObserverId_;
    observers_.emplace(id, std::move(observer));
    return id;
}

void AppModel::removeObserver(std::uint64_t id) { observers_.erase(id); }

void AppModel::notify(Property property) {
    // A copy: an observer may add or remove observers.
    auto observers = observers_;
    for (auto& [id, observer] : observers) {
        if (observers_.count(id)) observer(property);
    }
}

void AppModel::setDueQueue(DueQueue queue) {
    dueQueue_ = std::move(queue);
    notify(Property::dueQueue);
    // Every assignment refreshes the daily reminder, later, on the main actor.
    const auto due = std::int64_t(dueQueue_.count());
    runtime::MainActor::post([weak = weak_from_this(), due] {
        auto self = weak.lock();
        if (self && self->surfaces_.updateReminder) self->surfaces_.updateReminder(due);
    });
}

void AppModel::setOnDeckChanged(DeckChanged callback) {
    onDeckChanged_ = std::move(callback);
    notify(Property::onDeckChanged);
}

void AppModel::callDeckChanged(const std::vector<Card>& cards) {
    if (onDeckChanged_) onDeckChanged_(cards);
}

// --- Review recording and sync ---------------------------------------------------------------------

void AppModel::recordReview(const Card& card, Rating rating, const StudyStore::Graded& graded) {
    streak_->recordReview(currentWallTime());
    engine_->record(card, rating, graded);
}

runtime::Task<void> AppModel::syncNow() { return engine_->syncNow(); }

runtime::Task<void> AppModel::flushSync() { return engine_->flush(); }

void AppModel::dropDeleted(const std::vector<std::string>& keys) {
    DueQueue queue = dueQueue_;
    queue.remove(std::set<std::string>(keys.begin(), keys.end()));
    setDueQueue(std::move(queue));
    callDeckChanged(dueQueue_.cards);
}

// --- Settings ---------------------------------------------------------------------------------------

void AppModel::setGlossLang(std::string lang) {
    if (!settings_.setGlossLang(std::move(lang))) return;
    notify(Property::glossLang);

    std::vector<Card> cards;
    cards.reserve(dueQueue_.cards.size());
    for (const Card& card : dueQueue_.cards) cards.push_back(card.resolved(settings_.glossLang()));
    setDueQueue(DueQueue{cards});
    callDeckChanged(dueQueue_.cards);
    spawnRetained(updateExplainCloud());
}

void AppModel::selectLevel(std::string level) {
    if (settings_.selectLevel(std::move(level))) notify(Property::selectedLevel);
}

std::optional<std::string> AppModel::imageURL(const std::optional<std::string>& path) const {
    return api_->imageURL(path);
}

runtime::Task<void> AppModel::updateExplainCloud() {
    std::optional<std::string> email;
    if (const auto& user = account_.user()) email = user->email;
    std::shared_ptr<const VelmarinAPI> api;
    if (email) api = api_;
    auto cloudSetting = runtime::onBackground([explain = explain_, api, email, deviceId = settings_.deviceId(), lang = settings_.glossLang()] {
        if (email) explain->setCloud(api, email, deviceId, lang);
        else explain->setCloud(nullptr, std::nullopt, std::nullopt, lang);
    });
    co_await cloudSetting;
    // The synced stores know the learner by e-mail, not by the account's number.
    savedItems_->configure(api, email);
    wrongBook_->configure(api, email);
}

}  // namespace velmarin
