#pragma once
// PassiveManager: passive learning in the life of the application. start(app), once per process,
// registers the background refresh, routes ratings given on card notifications to the sync queue, the review cache and the deck
// (stored before the response counts as handled) and a sync, follows every deck change (snapshot of
// the first 64 cards as handed over, pictures of the first 12, a reload of every widget timeline, a
// reschedule from all the cards; the snapshot names the open account), follows the passive settings, installs the saved items' search
// index, and asks for notification permission before the first reschedule. Entering the background
// writes the snapshot in due order, asks for a background refresh and reschedules; each refresh asks
// for the next one, then reschedules from the snapshot.
//
// Background refresh: the task is completed exactly once. Expiry marks it failed at once and the
// work that has not started yet is skipped; a reschedule already under way runs to its end and then
// completes nothing more.
//
// One manager lives for the program: install() makes it and fills the start and background hooks of
// the PassiveLearning the composition root puts into the window. Its callbacks (launch handler, rating, deck change, settings) hold it weakly; it
// holds the model given to start. A null notifier means no card notifications: everything else runs.
// Logs (category "passive", debug): "PassiveManager started, auth will be requested",
// "onDeckChanged: <n> cards", "reschedule: <n> cards, enabled=<true|false>", "reschedule: done".
// Thread safety: main actor only; the launch handler and the rating callback hop there themselves.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "models/Card.h"
#include "passive/CardNotifications.h"
#include "passive/PassiveConfig.h"
#include "runtime/Task.h"
#include "system/DefaultsStore.h"
#include "system/background/BackgroundTasks.h"
#include "widgets/WidgetCenter.h"

namespace velmarin {

class AppModel;
struct PassiveLearning;

class PassiveManager : public std::enable_shared_from_this<PassiveManager> {
    struct Passkey {};

public:
    static constexpr const char* kBackgroundTaskIdentifier = "app.velmarin.passiveRefresh";

    struct Services {
        CardNotifications* notifier = nullptr;  // none: no card notifications
        platform::BackgroundTaskScheduler* scheduler = nullptr;
        platform::WidgetCenter* widgets = nullptr;
        // Where the passive settings are read (the program's: the standard store).
        std::shared_ptr<platform::DefaultsStore> defaults{};
    };

    // The services must outlive the manager; `defaults` must be set.
    static std::shared_ptr<PassiveManager> create(Services services);
    // The program's manager: the caller keeps it for the life of the program; `hooks` reach it weakly.
    static std::shared_ptr<PassiveManager> install(Services services, PassiveLearning& hooks);

    PassiveManager(Passkey, Services services);
    ~PassiveManager();
    PassiveManager(const PassiveManager&) = delete;
    PassiveManager& operator=(const PassiveManager&) = delete;

    void start(std::shared_ptr<AppModel> app);
    void appDidEnterBackground();
    // The cards: `deck` when given (even empty), else the model's due order now, else the snapshot.
    // None: every pending card request goes.
    runtime::Task<void> reschedule(std::optional<std::vector<Card>> deck);

    bool isStarted() const { return started_; }
    const PassiveConfig& config() const { return config_; }
    const std::shared_ptr<AppModel>& app() const { return app_; }

private:
    void scheduleBackgroundRefresh();
    void handleBackgroundRefresh(std::shared_ptr<platform::AppRefreshTask> task);
    void onDeckChanged(const std::vector<Card>& cards);
    // The account the snapshot is written for: the open study data's; none without a model.
    std::optional<std::string> snapshotAccount() const;

    static runtime::Task<void> followDeck(std::weak_ptr<PassiveManager> weak, std::vector<Card> cards);
    static runtime::Task<void> followBackground(std::weak_ptr<PassiveManager> weak, std::vector<Card> deck);
    static runtime::Task<void> followSettings(std::weak_ptr<PassiveManager> weak);
    static runtime::Task<void> firstSchedule(std::weak_ptr<PassiveManager> weak);
    static void storeRatingLog(std::weak_ptr<PassiveManager> weak, const std::string& itemKey, Rating rating,
                               runtime::WallTime at, const std::string& logId);
    static runtime::Task<void> syncRating(std::weak_ptr<PassiveManager> weak);
    static runtime::Task<void> refresh(std::weak_ptr<PassiveManager> weak, std::vector<Card> snapshot,
                                       std::shared_ptr<platform::AppRefreshTask> task,
                                       std::shared_ptr<std::atomic<bool>> completed);

    // Constant after construction.
    const Services services_;
    // Main actor only.
    PassiveConfig config_;
    bool started_ = false;
    std::shared_ptr<AppModel> app_;
    std::optional<std::uint64_t> settingsObserver_;
};

}  // namespace velmarin
