// velmarin: the application. Starts the UI host on 127.0.0.1 (the port it had last time, else a free
// one, or --port N), prints the page's address with its token (kept across restarts, so an open tab
// reconnects), and opens it with the desktop's opener (xdg-open) when there is one.
//   velmarin [--port N] [--no-browser]
//   velmarin open velmarin://study      hands a deep link to the running instance (or starts one with it)
//   velmarin search TEXT                 lists the saved items the search index finds for TEXT
//   velmarin search --open ID            opens an item the index holds: the saved section of the running
//                                        instance (or of one it starts)
//   velmarin search-provider             the saved items in the desktop's search (started by the
//                                        session bus for GNOME Shell's overview and KRunner)
//   velmarin intent NAME key=value…      runs an intent; without a terminal (the desktop entry's actions)
//                                        its answer is also a desktop notification
//   velmarin deliver                     shows the reminders that fall due while Velmarin is closed (what
//                                        the reminder timer runs; ReminderDelivery)
// Messages are in Vietnamese; an argument repeated in one is cut to a readable length.
// The study server is the built-in production one unless VELMARIN_SERVER_URL names another.
// One instance per user: a second start shows the running instance's window. Stops on SIGINT or SIGTERM.

#include <malloc.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "api/ApiUrl.h"
#include "api/VelmarinAPI.h"
#include "appmodel/AccountFolder.h"
#include "appmodel/AccountSearchIndex.h"
#include "appmodel/AppModel.h"
#include "exam/OMRSheetGeometry.h"
#include "passive/LiveRapidReviewActivity.h"
#include "passive/PassiveNotifier.h"
#include "passive/RapidReviewActivity.h"
#include "passive/ReviewReminder.h"
#include "runtime/BackgroundPool.h"
#include "runtime/Clock.h"
#include "runtime/MainActor.h"
#include "runtime/ProgramEnding.h"
#include "runtime/StopSignals.h"
#include "sections/SectionTable.h"
#include "shell/design/AppIcon.h"
#include "shell/design/VLTheme.h"
#include "shell/PassiveLearning.h"
#include "shell/PassiveManager.h"
#include "shell/entry/IntentCommands.h"
#include "shell/entry/ReminderDelivery.h"
#include "shell/entry/ReminderTimer.h"
#include "shell/entry/SearchCommand.h"
#include "shell/entry/SearchProviderCommand.h"
#include "shell/entry/VelmarinIOSApp.h"
#include "shell/flow/AppSection.h"
#include "shell/flow/SceneEvents.h"
#include "system/AppPaths.h"
#include "system/BrowserOpener.h"
#include "system/CoalescedFile.h"
#include "system/FileLock.h"
#include "system/InstanceChannel.h"
#include "system/PortReservation.h"
#include "system/RunFolder.h"
#include "system/UrlOpener.h"
#include "system/UnicodeText.h"
#include "system/activities/ActivityCenter.h"
#include "system/camera/DocumentScanner.h"
#include "system/notifications/DesktopNotifications.h"
#include "system/notifications/LocalUserNotificationCenter.h"
#include "system/background/BackgroundTaskRunner.h"
#include "system/notifications/NotificationCenter.h"
#include "system/search/FileSearchIndex.h"
#include "system/signin/AppleSignIn.h"
#include "system/signin/LoopbackGoogleSignIn.h"
#include "system/speech/SpeechWorkers.h"
#include "widgets/WidgetCenter.h"
#include "tts/JapaneseTTS.h"
#include "pronunciation/JapaneseSpeechRecognizer.h"
#include "recognition/SystemSpeechRecognizer.h"
#include "ui/PageCamera.h"
#include "ui/PageMicrophone.h"
#include "writing/KanjiStrokeStore.h"
#include "ui/PageAddress.h"
#include "ui/WebServer.h"

using namespace velmarin;

namespace {

struct Options {
    int port = 0;
    bool openBrowser = true;
    std::optional<std::string> url;  // `open <url>`
    std::optional<std::string> search;      // `search TEXT`
    std::optional<std::string> openResult;  // `search --open ID`
    bool searchProvider = false;            // `search-provider`
};

// An object of this function's caller put into the window without passing its ownership: the caller
// keeps it longer than the window.
template <class T>
std::shared_ptr<T> notOwned(T& object) {
    return std::shared_ptr<T>(std::shared_ptr<void>(), &object);
}

// The services the screens read from the window's environment, besides the model. The caller keeps
// them until the loop has stopped: the model's last tasks may still end a speech sequence or a rapid
// review.
struct WindowServices {
    std::shared_ptr<JapaneseTTS> speech = std::make_shared<JapaneseTTS>(platform::speech::makeSystemSpeechSynthesizer(),
                                                                        platform::speech::AudioSession::system());
    std::shared_ptr<platform::DefaultsStore> defaults = platform::DefaultsStore::standard();
    std::shared_ptr<ReviewReminder> reminder;  // the application's, over the program's notification centre
    std::shared_ptr<PassiveLearning> passive = std::make_shared<PassiveLearning>();  // filled by the manager
    std::shared_ptr<SceneEvents> sceneEvents = std::make_shared<SceneEvents>();
    std::shared_ptr<KanjiStrokeStore> strokes = std::make_shared<KanjiStrokeStore>(KanjiStrokeStore::configuredOrigin());
    std::shared_ptr<platform::AppleSignIn> apple = platform::makeUnavailableAppleSignIn();
    std::shared_ptr<platform::GoogleSignInClient> google = platform::makeLinuxGoogleSignInClient();
    // The microphone is the page's; recognition is the scripted stand-in when VELMARIN_SPEECH_SCRIPT names
    // a script, else whisper over a speech model when one is found, else there is none for Japanese.
    std::shared_ptr<ui::PageMicrophone> microphone = ui::PageMicrophone::create();
    std::shared_ptr<JapaneseSpeechRecognizer::Services> recognition = std::make_shared<JapaneseSpeechRecognizer::Services>(
        JapaneseSpeechRecognizer::Services{
            .makeRecognizer = [](const std::string& locale) { return platform::recognition::makeSystemSpeechRecognizer(locale); },
            .speechAuthorization = platform::recognition::systemSpeechAuthorization(JapaneseSpeechRecognizer::kLocale),
            .recordPermission = microphone->recordPermission(),
            .audioSession = microphone->audioSession(),
            .makeEngine = [weak = std::weak_ptr<ui::PageMicrophone>(microphone)]() -> std::unique_ptr<platform::audio::AudioEngine> {
                auto page = weak.lock();
                return page ? page->makeEngine() : nullptr;
            },
        });
    // The document camera's stand-in: the answer-sheet scan watches the page's camera and takes a photo
    // file chosen in the page, the sheet found and straightened for the bubble reader's width.
    std::shared_ptr<ui::PageCamera> camera = ui::PageCamera::create();
    std::shared_ptr<platform::DocumentScanner> scanner =
        std::make_shared<platform::PhotoDocumentScanner>(OMRSheetGeometry::kPageWidth, camera);

    void putInto(ui::Host& window, std::shared_ptr<PassiveNotifier> notifier, RapidReviewActivity& activity) const {
        window.put(speech);
        window.put(defaults);
        window.put(reminder);
        window.put(passive);
        window.put(std::move(notifier));
        window.put(sceneEvents);
        window.put(notOwned(platform::NotificationCenter::defaultCenter()));
        window.put(notOwned(activity));
        window.put(strokes);
        window.put(apple);
        window.put(google);
        window.put(recognition);
        window.put(scanner);
    }
};

// The study server's origin when it speaks plain http (the local one): its pictures show in the page.
std::vector<std::string> pictureOrigins() {
    auto root = serverRootOf(VelmarinAPI::configuredBase());
    if (root && root->rfind("http://", 0) == 0) return {*root};
    return {};
}

int usage(int status) {
    (status ? std::cerr : std::cout) << "cách dùng: velmarin [--port N] [--no-browser]\n"
                                        "       velmarin open <url>      (velmarin://study, velmarin://rapid, velmarin://saved)\n"
                                        "       velmarin search TEXT\n"
                                        "       velmarin search --open ID\n"
                                        "       velmarin search-provider\n"
                                        "       velmarin intent NAME key=value…\n"
                                        "       velmarin intent --phrase \"PHRASE\"\n"
                                        "       velmarin shortcuts\n"
                                        "       velmarin deliver\n";
    return status;
}

std::optional<Options> parse(int argc, char** argv, int& status) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--port" && i + 1 < argc) {
            char* end = nullptr;
            const long port = std::strtol(argv[++i], &end, 10);
            if (!end || *end || port < 0 || port > 65535) {
                status = usage(2);
                return std::nullopt;
            }
            options.port = static_cast<int>(port);
        } else if (arg == "--no-browser") {
            options.openBrowser = false;
        } else if (arg == "open" && i + 1 < argc) {
            options.url = argv[++i];
        } else if (arg == "search" && i + 1 < argc && std::string(argv[i + 1]) == "--open") {
            if (i + 2 >= argc) {
                std::cerr << "velmarin search --open: hãy cho biết mã của mục cần mở (velmarin search TEXT in ra các mã)\n";
                status = usage(2);
                return std::nullopt;
            }
            options.openResult = argv[i + 2];
            i += 2;
        } else if (arg == "search" && i + 1 < argc) {
            options.search = argv[++i];
        } else if (arg == "search-provider") {
            options.searchProvider = true;
        } else {
            status = usage(arg == "--help" ? 0 : 2);
            return std::nullopt;
        }
    }
    return options;
}

// The system hands the application only links of its own scheme (letter case aside).
bool handledScheme(const std::string& url) {
    constexpr std::string_view scheme = "velmarin:";
    if (url.size() < scheme.size()) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
    return true;
}

// A running instance takes the deep link or the opened search item, or shows its window again: the exit
// status then; none when this process is to start.
std::optional<int> handToRunningInstance(const Options& options, const std::filesystem::path& channelPath) {
    if (options.url || options.openResult) {
        const std::string line = options.url ? "open " + *options.url : "activity " + std::string(kSpotlightActivityType);
        auto answer = platform::InstanceChannel::request(channelPath, line);
        if (answer && *answer == "ok") {
            std::cout << "velmarin: đã mở " << platform::cutForMessage(options.url ? *options.url : *options.openResult)
                      << " trong Velmarin đang chạy" << std::endl;
            return 0;
        }
        if (!answer && answer.error().code != "absent") {
            // An instance holds the channel but did not answer in time: never start a second one.
            std::cerr << "velmarin: Velmarin đang chạy nhưng chưa trả lời; hãy thử lại\n";
            return 1;
        }
    } else if (auto address = platform::InstanceChannel::request(channelPath, "address"); address && address->starts_with("http")) {
        std::cout << "Velmarin đang chạy: " << *address << std::endl;
        if (options.openBrowser) platform::openInBrowser(*address, "velmarin");
        return 0;
    }
    return std::nullopt;
}

// Why the start ends: no port on 127.0.0.1 (the one asked for, when one was).
void sayNoPort(int port) {
    std::cerr << "velmarin: không mở được cổng trên 127.0.0.1" << (port ? ":" + std::to_string(port) : "") << "\n";
}

// The page keeps its address across restarts, so an open tab reconnects by itself; a kept port that
// another program took gives way to a free one. None when no port could be opened.
std::unique_ptr<ui::WebServer> startPage(ui::Host& window, int port, const WindowServices& services) {
    const auto addressFile = platform::AppPaths::appFolder() / ui::PageAddress::kFileName;
    const auto kept = ui::PageAddress::load(addressFile);
    auto serve = [&](int chosen) {
        return std::make_unique<ui::WebServer>(window, ui::WebServerOptions{.title = "Velmarin",
                                                                            .colorTokens = VLColor::all(),
                                                                            .iconSvg = std::string(appIconSvg()),
                                                                            .port = chosen,
                                                                            .token = kept ? kept->token : "",
                                                                            .imageOrigins = pictureOrigins(),
                                                                            .microphone = services.microphone,
                                                                            .camera = services.camera});
    };
    auto page = serve(port ? port : kept ? kept->port : 0);
    bool started = page->start();
    if (!started && !port && kept) {
        page = serve(0);
        started = page->start();
    }
    if (!started) return nullptr;
    if (auto saved = ui::PageAddress{page->port(), page->token()}.save(addressFile); !saved)
        std::cerr << "velmarin: không giữ được địa chỉ trang: " << saved.error().message << "\n";
    return page;
}

// The running program: outside links and activities reach the window, the page's address is printed
// (and opened), and the loop serves until SIGINT or SIGTERM.
void serveUntilStopped(ui::WebServer& server, const Options& options, const std::filesystem::path& channelPath,
                       const std::shared_ptr<SceneEvents>& events, const runtime::StopSignals& stopSignals,
                       runtime::RunLoop& loop) {
    const std::string url = server.url();
    platform::InstanceChannel channel(channelPath);
    auto listening = channel.start({
        .open = [events](std::string link) { runtime::MainActor::post([events, link] { events->openURL(link); }); },
        .address = [url] { return url; },
        .activity = [events](std::string type) {
            runtime::MainActor::post([events, type] { events->continueActivity(type); });
        },
        .handOver = nullptr,  // only a reminder delivery hands over; the program keeps its notifications
    });
    if (!listening) std::cerr << "velmarin: không nhận được liên kết từ chương trình khác: " << listening.error().message << "\n";
    if (options.url) events->openURL(*options.url);
    if (options.openResult) events->continueActivity(std::string(kSpotlightActivityType));

    std::cout << "Velmarin: " << url << std::endl;
    if (options.openBrowser) platform::openInBrowser(url, "velmarin");

    stopSignals.run(loop);
    channel.stop();
    server.stop();
}

// This program's file, for starting its own commands; the name on PATH when it cannot be read.
std::filesystem::path selfProgram() {
    std::error_code error;
    auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path("velmarin") : self;
}

// `velmarin intent NAME key=value…`: the link of an intent goes to the running instance, or starts this
// program on it.
int runIntent(const std::vector<std::string>& arguments) {
    const auto opener = platform::UrlOpener::defaults(selfProgram());
    // Without a terminal nobody reads what is printed: the desktop's notification service shows it too.
    intents::IntentCommandIO io{std::cout, std::cerr, [opener](const std::string& url) { return platform::UrlOpener::open(url, opener); }};
    if (!isatty(STDOUT_FILENO)) io.announce = desktopAnnouncer();
    return runVelmarinIntent(arguments, io);
}

// `velmarin intent`, `velmarin deliver` and `velmarin shortcuts`, which neither start the program nor
// reach an instance: their exit status; none for any other start.
std::optional<int> runCommand(int argc, char** argv) {
    if (argc >= 2 && std::string(argv[1]) == "intent") return runIntent({argv + 2, argv + argc});
    if (argc == 2 && std::string(argv[1]) == "deliver") return runReminderDelivery(std::cerr);
    if (argc == 2 && std::string(argv[1]) == "shortcuts") {
        listShortcuts(std::cout);
        return 0;
    }
    return std::nullopt;
}

// Only the links the application handles are taken; anything else is refused before it can start
// or reach an instance: the exit status then.
std::optional<int> refuseForeignLink(const Options& options) {
    if (options.url && !(handledScheme(*options.url) && sectionForURL(*options.url))) {
        std::cerr << "velmarin: không mở được \"" << platform::cutForMessage(*options.url)
                  << "\": Velmarin chỉ mở velmarin://study, velmarin://rapid và velmarin://saved\n";
        return 2;
    }
    return std::nullopt;
}

// `search TEXT` and `search-provider` run over the search index and end; `search --open ID` goes on
// only with an item the index holds. The exit status when the process ends here.
std::optional<int> runSearchCommand(const Options& options) {
    // The index of the learner the application opens: the account last signed in.
    const auto searchIndexFile = startFolder(*platform::DefaultsStore::standard()) / kSearchIndexFileName;
    if (options.search) return runSearch(searchIndexFile, *options.search, std::cout, std::cerr);
    if (options.searchProvider) return runSearchProvider(searchIndexFile, selfProgram(), std::cerr);
    if (options.openResult) {
        auto known = findSearchItem(searchIndexFile, *options.openResult, std::cerr);
        if (!known || !*known) {
            std::cerr << "velmarin: chỉ mục tìm kiếm không có \"" << platform::cutForMessage(*options.openResult) << "\""
                      << (known ? "" : ": " + known.error().message) << "\n";
            return 1;
        }
    }
    return std::nullopt;
}

// The notifications are this program's while it runs: a delivery under way (the reminder timer's or
// one started by hand) is asked to hand over, and ends closing what it shows; the store's lock keeps
// the next one aside until the program ends. Only a holder that does not answer is waited for.
Expected<platform::FileLock> lockNotifications(const std::filesystem::path& notificationStore) {
    auto held = platform::FileLock::tryAcquire(notificationStore);
    if (held || held.error().code != "held") return held;
    if (!handOverReminderDelivery()) std::cerr << "velmarin: đang chờ lượt nhắc ôn tập đang chạy kết thúc…" << std::endl;
    return platform::FileLock::acquire(notificationStore);
}

// A Google sign-in still waiting in the browser ends as cancelled (its port closed, its thread
// joined) while the loop below can still carry that ending to the task that holds the model.
void closeWindow(const WindowServices& services, std::unique_ptr<ui::Host>& window, VelmarinIOSApp& application,
                 runtime::RunLoop& loop) {
    services.google->cancel();
    window.reset();
    // Let the model's own tasks (a sync under way) end before it goes.
    loop.runUntil([&] { return application.app()->activeTasks() == 0; }, std::chrono::seconds(5));
    // What still waits (a sync whose request has not come back) ends here, while all it uses is
    // still there, and lets the model go; its request's late answer goes to no one.
    loop.end();
}

// The window with passive learning's system surfaces around it, served until a stop signal: the exit
// status (1 when no port could be opened).
int runWindow(const Options& options, const std::filesystem::path& channelPath, const runtime::StopSignals& stopSignals,
              runtime::RunLoop& loop, const std::shared_ptr<platform::LocalUserNotificationCenter>& notifications,
              const std::shared_ptr<PassiveNotifier>& notifier, ReminderTimer* reminderTimer) {
    int status = 0;
    // Passive learning's system surfaces; the manager is installed before the window is made.
    platform::FileSearchIndex searchIndex;
    platform::SearchableIndex::ScopedInstall searchInstalled(searchIndex);
    platform::BackgroundTaskRunner backgroundTasks(loop);
    platform::FileWidgetCenter widgets;
    // The rapid review's live activity; its one-thread pool is its serial queue, and finishes what
    // was queued (the last end) before the centre goes.
    platform::FileActivityCenter activities(platform::AppPaths::groupFolder());
    runtime::BackgroundPool activityQueue(1);
    LiveRapidReviewActivity rapidActivity(activities, [&activityQueue](std::function<void()> job) { activityQueue.submit(std::move(job)); });
    // One reminder for the deck's moves and the settings' switch: its updates overtake each other.
    auto reminder = std::make_shared<ReviewReminder>(notifications, platform::DefaultsStore::standard());
    VelmarinIOSApp application({}, sectionScreen, reminder);
    keepSearchIndexWithAccount(*application.app(), searchIndex);
    const WindowServices services{.reminder = reminder};
    auto passive = PassiveManager::install({.notifier = notifier.get(), .scheduler = &backgroundTasks,
                                            .widgets = &widgets, .defaults = services.defaults},
                                           *services.passive);
    services.passive->updateReminder = [reminder](std::int64_t due) { return reminder->update(due); };
    // The reminder timer follows passive learning: installed while it is on, removed when it is off.
    if (reminderTimer) reminderTimer->followPassiveLearning(services.defaults);
    auto window = application.makeWindow();
    services.putInto(*window, notifier, rapidActivity);
    auto page = startPage(*window, options.port, services);
    if (!page) {
        sayNoPort(options.port);
        status = 1;
    } else {
        serveUntilStopped(*page, options, channelPath, services.sceneEvents, stopSignals, loop);
    }
    closeWindow(services, window, application, loop);
    return status;
}

// The program's last steps after its window: the status it ends with.
int finish(int status, platform::LocalUserNotificationCenter& notifications) {
    notifications.stop();
    // Work still on the pool (a sync, a deck's load or a sign-out waiting on a server that stopped
    // answering, a photo's decode) reads statics that exit() tears down: it ends first, within a moment
    // of the ending's cancellation, or the program ends without exit()'s teardown.
    const bool poolEnded = runtime::endProgramWork(std::chrono::seconds(2));
    // Settings and counters changed in the last second wait for their write (the pool's last jobs'
    // too): written here, on a stop signal too.
    platform::CoalescedFile::flushAll();
    runtime::MainActor::install(nullptr);
    if (!poolEnded) {
        std::cerr << "velmarin: work on the background pool did not stop within 2 s; ending without it\n";
        std::cout.flush();
        std::_Exit(status);
    }
    // A take cancelled as its screen went may still be in a step of the speech engine, whose libraries
    // keep state that exit() tears down: the program ends after it, or without exit()'s teardown.
    if (!platform::speech::SpeechWorkers::awaitAll(std::chrono::seconds(10))) {
        std::cerr << "velmarin: a decoding did not stop within 10 s; ending without it\n";
        std::cout.flush();
        std::_Exit(status);
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    // Each thread that allocates takes an allocator arena of its own, up to eight a core, and an arena
    // keeps what was freed in it: the page server's threads decoding the camera's stills and the pool's
    // jobs each held on to their peaks long after the scan panel closed. Two arenas, set before any
    // thread starts, keep what the program holds near what it uses.
    mallopt(M_ARENA_MAX, 2);
    // No home (HOME unset and none in the password database) or a data folder another user made first:
    // nothing is read or written, rather than a learner's data going to a place others control.
    if (auto usable = platform::AppPaths::checkFolders(); !usable) {
        std::cerr << "velmarin: " << platform::unusableFoldersText(usable.error()) << "\n";
        return 1;
    }
    if (auto ran = runCommand(argc, argv)) return *ran;
    int status = 0;
    auto options = parse(argc, argv, status);
    if (!options) return status;
    if (auto refused = refuseForeignLink(*options)) return *refused;
    if (auto searched = runSearchCommand(*options)) return *searched;

    const auto channelPath = platform::InstanceChannel::defaultPath();
    if (auto handed = handToRunningInstance(*options, channelPath)) return *handed;
    // A port asked for that another program listens on refuses the start before the vault, the
    // settings or the schedule are written; held, it stays this program's until the page listens on it.
    std::optional<platform::PortReservation> portHeld;
    if (options->port) {
        auto reserved = platform::PortReservation::take(options->port);
        if (!reserved) {
            sayNoPort(options->port);
            return 1;
        }
        portHeld.emplace(std::move(*reserved));
    }

    const runtime::StopSignals stopSignals;  // before any thread starts
    // Temporary folders of runs that ended without removing theirs (this run's goes at its exit).
    platform::sweepEarlierRuns();

    runtime::RunLoop loop(runtime::SystemClock::shared());
    runtime::MainActor::install(&loop);
    auto reminderTimer = ReminderTimer::forThisProgram();
    const auto notificationStore = platform::AppPaths::appFolder() / platform::LocalUserNotificationCenter::kFileName;
    const auto notificationsLock = lockNotifications(notificationStore);
    if (!notificationsLock) std::cerr << "velmarin: không khóa được lịch thông báo: " << notificationsLock.error().message << "\n";
    // The notification centre first: what was missed while the program was not running is delivered
    // before passive learning reschedules, and the notifier hears responses from the start.
    auto notifications = platform::LocalUserNotificationCenter::make(notificationStore, std::make_shared<platform::DesktopNotifications>());
    notifications->start();
    auto notifier = PassiveNotifier::make(notifications);
    status = runWindow(*options, channelPath, stopSignals, loop, notifications, notifier, reminderTimer.get());
    return finish(status, *notifications);
}
