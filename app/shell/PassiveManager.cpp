#include "shell/PassiveManager.h"

#include <atomic>
#include <cassert>
#include <chrono>
#include <future>
#include <stdexcept>
#include <string>

#include "appmodel/AccountFolder.h"
#include "appmodel/AppModel.h"
#include "models/CurrentTime.h"
#include "passive/PassiveConfigStore.h"
#include "passive/PassiveSnapshot.h"
#include "scheduling/DueQueue.h"
#include "shell/PassiveLearning.h"
#include "spotlight/SpotlightIndexer.h"
#include "stores/SavedItemsStore.h"
#include "stores/SyncStore.h"
#include "system/Log.h"
#include "system/notifications/NotificationCenter.h"

namespace velmarin {

namespace {
constexpr const char* kLog = "passive";

PassiveSnapshot::Resolver resolverOf(std::shared_ptr<AppModel> app) {
    return [app = std::move(app)](const std::optional<std::string>& path) { return app->imageURL(path); };
}
}  // namespace

std::shared_ptr<PassiveManager> PassiveManager::create(Services services) {
    assert(services.defaults && "the passive settings' store is the caller's to name");
    return std::make_shared<PassiveManager>(Passkey{}, std::move(services));
}

std::shared_ptr<PassiveManager> PassiveManager::install(Services services, PassiveLearning& hooks) {
    auto manager = create(std::move(services));
    hooks.start = [weak = std::weak_ptr(manager)](std::shared_ptr<AppModel> app) {
        if (auto self = weak.lock()) self->start(std::move(app));
    };
    hooks.appDidEnterBackground = [weak = std::weak_ptr(manager)] {
        if (auto self = weak.lock()) self->appDidEnterBackground();
    };
    return manager;
}

PassiveManager::PassiveManager(Passkey, Services services)
    : services_(std::move(services)), config_(PassiveConfigStore::load(*services_.defaults)) {}

PassiveManager::~PassiveManager() {
    // The program's manager lives as long as the process; managers made by tests go, and their
    // observation with them.
    if (settingsObserver_) platform::NotificationCenter::defaultCenter().removeObserver(*settingsObserver_);
}

void PassiveManager::start(std::shared_ptr<AppModel> app) {
    if (started_) return;
    started_ = true;
    app_ = std::move(app);
    const std::weak_ptr<PassiveManager> weak = weak_from_this();

    // The system calls the handler on a thread of its choosing; the work hops to the main actor. A
    // task whose manager is gone is completed as failed rather than left running.
    services_.scheduler->registerLaunchHandler(kBackgroundTaskIdentifier, [weak](std::shared_ptr<platform::AppRefreshTask> task) {
        runtime::MainActor::post([weak, task = std::move(task)] {
            if (auto self = weak.lock()) self->handleBackgroundRefresh(task);
            else task->setTaskCompleted(false);
        });
    });

    if (services_.notifier) {
        services_.notifier->setRecordRating([weak](const std::string& itemKey, Rating rating, runtime::WallTime at,
                                                   const std::string& logId) {
            storeRatingLog(weak, itemKey, rating, at, logId);
        });
        services_.notifier->setOnRate([weak](const std::string& itemKey, Rating) {
            runtime::MainActor::post([weak, itemKey] {
                if (auto self = weak.lock(); self && self->app_) self->app_->notificationRated(itemKey);
                runtime::spawn(syncRating(weak));
            });
        });
    }

    if (app_) {
        app_->setOnDeckChanged([weak](const std::vector<Card>& cards) {
            if (auto self = weak.lock()) self->onDeckChanged(cards);
        });
        app_->savedItems().setSpotlightReindex(&SpotlightIndexer::reindexSaved);
    }

    platform::Log::debug(kLog, "PassiveManager started, auth will be requested");

    settingsObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
        PassiveConfigStore::changedNotification, [weak](const platform::Notification&) {
            runtime::MainActor::post([weak] { runtime::spawn(followSettings(weak)); });
        });

    runtime::spawn(firstSchedule(weak));
}

void PassiveManager::onDeckChanged(const std::vector<Card>& cards) {
    platform::Log::debug(kLog, "onDeckChanged: " + std::to_string(cards.size()) + " cards");
    runtime::spawn(followDeck(weak_from_this(), cards));
}

runtime::Task<void> PassiveManager::followDeck(std::weak_ptr<PassiveManager> weak, std::vector<Card> cards) {
    if (auto self = weak.lock()) PassiveSnapshot::write(cards, PassiveSnapshot::kCardLimit, self->snapshotAccount());
    else PassiveSnapshot::write(cards, PassiveSnapshot::kCardLimit);
    if (auto self = weak.lock(); self && self->app_) {
        auto pictures = PassiveSnapshot::cacheImages(cards, resolverOf(self->app_), PassiveSnapshot::kPictureLimit);
        self.reset();
        co_await pictures;
    }
    auto self = weak.lock();
    if (!self) co_return;
    self->services_.widgets->reloadAllTimelines();
    co_await self->reschedule(std::move(cards));
}

runtime::Task<void> PassiveManager::followSettings(std::weak_ptr<PassiveManager> weak) {
    auto self = weak.lock();
    if (!self) co_return;
    // The pending background refresh keeps its date: the new interval applies from the next request.
    self->config_ = PassiveConfigStore::load(*self->services_.defaults);
    co_await self->reschedule(std::nullopt);
}

runtime::Task<void> PassiveManager::firstSchedule(std::weak_ptr<PassiveManager> weak) {
    if (auto self = weak.lock(); self && self->services_.notifier) {
        auto asked = self->services_.notifier->requestAuthorization();
        self.reset();
        co_await asked;
    }
    if (auto self = weak.lock()) co_await self->reschedule(std::nullopt);
}

// On the notifier's response thread. The sync store is the signed-in account's, which the main actor
// may replace, so the main actor names it; the log is then stored here, before the response counts as
// handled. A main actor that does not answer (the program is stopping) leaves the response to be
// handled again at the next start.
void PassiveManager::storeRatingLog(std::weak_ptr<PassiveManager> weak, const std::string& itemKey, Rating rating,
                                    runtime::WallTime at, const std::string& logId) {
    auto named = std::make_shared<std::promise<std::shared_ptr<SyncStore>>>();
    auto store = named->get_future();
    runtime::MainActor::post([weak, named] {
        auto self = weak.lock();
        named->set_value(self && self->app_ ? self->app_->sync() : nullptr);
    });
    if (store.wait_for(std::chrono::seconds(5)) != std::future_status::ready)
        throw std::runtime_error("the application did not answer; the rating waits for the next start");
    auto sync = store.get();
    if (!sync) throw std::runtime_error("no application to record the rating; it waits for the next start");
    sync->enqueue(itemKey, rating, at, logId);
}

// The vault has the review already (the notifier's), the log is queued, and the review cache and the
// deck have the card's new state; the log leaves at once rather than after the model's wait.
runtime::Task<void> PassiveManager::syncRating(std::weak_ptr<PassiveManager> weak) {
    auto self = weak.lock();
    if (!self || !self->app_) co_return;
    auto app = self->app_;
    self.reset();
    co_await app->syncNow();
}

runtime::Task<void> PassiveManager::reschedule(std::optional<std::vector<Card>> deck) {
    std::vector<Card> cards;
    if (deck) cards = std::move(*deck);
    else if (app_) cards = app_->dueQueue().ordered(currentWallTime());
    else cards = PassiveSnapshot::read();

    platform::Log::debug(kLog, "reschedule: " + std::to_string(cards.size()) +
                                   " cards, enabled=" + (config_.enabled ? "true" : "false"));
    auto* notifier = services_.notifier;
    if (cards.empty()) {
        if (notifier) notifier->cancel();
        co_return;
    }
    if (notifier) {
        // The notifier's reschedule outlives nothing of the manager's: it is handed copies.
        auto work = notifier->reschedule(DueQueue{std::move(cards)}, config_);
        co_await work;
    }
    platform::Log::debug(kLog, "reschedule: done");
}

void PassiveManager::appDidEnterBackground() {
    SnapshotContents shown = app_ ? SnapshotContents{snapshotAccount(), app_->dueQueue().ordered(currentWallTime())}
                                  : PassiveSnapshot::readContents();
    PassiveSnapshot::write(shown.cards, PassiveSnapshot::kCardLimit, shown.account);
    std::vector<Card> deck = std::move(shown.cards);
    scheduleBackgroundRefresh();
    runtime::spawn(followBackground(weak_from_this(), std::move(deck)));
}

runtime::Task<void> PassiveManager::followBackground(std::weak_ptr<PassiveManager> weak, std::vector<Card> deck) {
    if (auto self = weak.lock(); self && self->app_) {
        auto pictures = PassiveSnapshot::cacheImages(deck, resolverOf(self->app_), PassiveSnapshot::kPictureLimit);
        self.reset();
        co_await pictures;
    }
    if (auto self = weak.lock()) co_await self->reschedule(std::move(deck));
}

std::optional<std::string> PassiveManager::snapshotAccount() const {
    if (!app_) return std::nullopt;
    return accountTag(app_->studyFolder());
}

void PassiveManager::scheduleBackgroundRefresh() {
    const auto earliest = currentWallTime() + std::chrono::seconds(config_.intervalSeconds);
    auto submitted = services_.scheduler->submit({kBackgroundTaskIdentifier, earliest});
    if (!submitted) platform::Log::debug(kLog, "background refresh not requested: " + submitted.error().message);
}

void PassiveManager::handleBackgroundRefresh(std::shared_ptr<platform::AppRefreshTask> task) {
    scheduleBackgroundRefresh();
    auto snapshot = PassiveSnapshot::read();
    // Whichever comes first, expiry or the end of the work, completes the task; the other does nothing.
    auto completed = std::make_shared<std::atomic<bool>>(false);
    task->setExpirationHandler([task = std::weak_ptr(task), completed] {
        if (completed->exchange(true)) return;
        if (auto running = task.lock()) running->setTaskCompleted(false);
    });
    runtime::spawn(refresh(weak_from_this(), std::move(snapshot), std::move(task), std::move(completed)));
}

runtime::Task<void> PassiveManager::refresh(std::weak_ptr<PassiveManager> weak, std::vector<Card> snapshot,
                                            std::shared_ptr<platform::AppRefreshTask> task,
                                            std::shared_ptr<std::atomic<bool>> completed) {
    // Work that has not started when the task expires is skipped; the expiry completed the task.
    if (*completed) co_return;
    if (auto self = weak.lock()) co_await self->reschedule(std::move(snapshot));
    if (!completed->exchange(true)) task->setTaskCompleted(true);
}

}  // namespace velmarin
