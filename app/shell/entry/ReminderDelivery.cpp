#include "shell/entry/ReminderDelivery.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>

#include "passive/PassiveConfigStore.h"
#include "passive/PassiveNotifier.h"
#include "passive/QueuedRatingResponder.h"
#include "passive/ReviewReminder.h"
#include "runtime/BackgroundPool.h"
#include "runtime/Clock.h"
#include "runtime/MainActor.h"
#include "runtime/ProgramEnding.h"
#include "runtime/RunLoop.h"
#include "runtime/StopSignals.h"
#include "system/AppPaths.h"
#include "system/DefaultsStore.h"
#include "system/FileLock.h"
#include "system/InstanceChannel.h"
#include "system/Log.h"
#include "system/UrlOpener.h"
#include "system/notifications/DesktopNotifications.h"
#include "system/notifications/LocalUserNotificationCenter.h"

namespace velmarin {
namespace {

// A show that failed is held longer than a run looks ahead: the run ends, and the timer's next start
// tries again.
static_assert(platform::LocalUserNotificationCenter::kRetryAfterFailure > DeliveryLimits{}.lookahead);

// What the settings turned off leaves the schedule, as the running program removes it.
void dropSwitchedOff(platform::LocalUserNotificationCenter& center, const std::shared_ptr<platform::DefaultsStore>& defaults) {
    const bool cards = PassiveConfigStore::load(*defaults).enabled;
    const bool reminder = ReviewReminder(nullptr, defaults).isEnabled();
    std::vector<std::string> dropped;
    for (const auto& request : center.pendingRequests()) {
        const bool isReminder = request.identifier == ReviewReminder::requestId;
        if ((isReminder && !reminder) || (!isReminder && request.identifier.starts_with(PassiveNotifier::requestPrefix) && !cards))
            dropped.push_back(request.identifier);
    }
    if (!dropped.empty()) center.removePending(dropped);
}

// A tap starts Velmarin on the study section, off the main actor (the opener waits for an answer).
std::function<void()> applicationOpener() {
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    const auto options = platform::UrlOpener::defaults(error ? std::filesystem::path("velmarin") : self);
    return [options] {
        runtime::BackgroundPool::shared().submit([options] {
            if (auto opened = platform::UrlOpener::open("velmarin://study", options); !opened)
                platform::Log::error("reminders", "Velmarin was not opened: " + opened.error().message);
        });
    };
}

}  // namespace

std::filesystem::path reminderDeliveryChannel() { return platform::AppPaths::appFolder() / "velmarin-deliver.sock"; }

bool handOverReminderDelivery() {
    auto answer = platform::InstanceChannel::request(reminderDeliveryChannel(), "handover");
    return answer && *answer == "ok";
}

int runReminderDelivery(std::ostream& err, DeliveryLimits limits) {
    const runtime::StopSignals stopSignals;  // before any thread starts
    if (platform::InstanceChannel::request(platform::InstanceChannel::defaultPath(), "address")) return 0;
    // Asked to hand over, it ends as a stop signal ends it. It listens from before it takes the lock
    // until after it has let go of it: whoever finds the lock held by a delivery reaches it.
    platform::InstanceChannel handover(reminderDeliveryChannel());
    platform::InstanceChannel::Handlers handlers;
    handlers.handOver = [] { ::kill(::getpid(), SIGTERM); };
    if (auto listening = handover.start(std::move(handlers)); !listening) {
        if (listening.error().code == "running") return 0;
        err << "velmarin deliver: không mở được kênh nhận yêu cầu nhường lượt: " << listening.error().message << "\n";
        return 1;
    }
    const auto storeFile = platform::AppPaths::appFolder() / platform::LocalUserNotificationCenter::kFileName;
    auto lock = platform::FileLock::tryAcquire(storeFile);
    if (!lock) {
        if (lock.error().code == "held") return 0;
        err << "velmarin deliver: không mở được lịch thông báo: " << lock.error().message << "\n";
        return 1;
    }

    runtime::RunLoop loop(runtime::SystemClock::shared());
    runtime::MainActor::install(&loop);
    auto center = platform::LocalUserNotificationCenter::make(storeFile, std::make_shared<platform::DesktopNotifications>());
    dropSwitchedOff(*center, platform::DefaultsStore::standard());
    auto responder = std::make_shared<QueuedRatingResponder>(applicationOpener());
    center->setDelegate(responder);
    center->start();

    // Looked at every few seconds; done, the run ends as a stop signal would end it.
    const auto started = std::chrono::steady_clock::now();
    runtime::TimerHandle next;
    std::function<void()> look = [&] {
        const auto nextFire = center->nextFire();
        const bool waiting = center->showing();
        const bool soon = nextFire && *nextFire <= std::chrono::system_clock::now() + limits.lookahead;
        if ((!waiting && !soon) || std::chrono::steady_clock::now() - started >= limits.longest) {
            ::kill(::getpid(), SIGTERM);
            return;
        }
        next = runtime::MainActor::after(std::chrono::seconds(2), look);
    };
    runtime::MainActor::post(look);
    stopSignals.run(loop);
    next.cancel();
    center->stop();
    // A tap's opener may still be handing the link over; one that has not within 5 s is left to it,
    // the delivery ending without exit()'s teardown, which would pull statics from under it.
    const bool poolEnded = runtime::endProgramWork(std::chrono::seconds(5));
    runtime::MainActor::install(nullptr);
    if (!poolEnded) {
        platform::Log::error("reminders", "an opener did not finish within 5 s; ending without it");
        std::_Exit(0);
    }
    return 0;
}

}  // namespace velmarin
