// velmarin-widget: the widget extension and, since Linux has no home or lock screen, the board that
// stands in for them: every widget of the extension in each family it supports at a phone's size,
// the running live activities, the rapid-review control and the widget gallery, served on 127.0.0.1 like `velmarin` serves its
// window. A rating button runs its intent here; any other tap opens the widget's link in Velmarin
// (the running one, or a new one started with it).
//   velmarin-widget [--port N] [--no-browser]
//   velmarin-widget intent NAME key=value…      runs one of the extension's intents and exits
//   velmarin-widget activities on|off           lets the application show live activities, or not
// Stops on SIGINT or SIGTERM.

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "RapidReviewNotification.h"
#include "WidgetBoardSession.h"
#include "WidgetIntents.h"
#include "runtime/BackgroundPool.h"
#include "runtime/Clock.h"
#include "runtime/MainActor.h"
#include "runtime/ProgramEnding.h"
#include "runtime/StopSignals.h"
#include "system/AppPaths.h"
#include "system/CoalescedFile.h"
#include "system/BrowserOpener.h"
#include "system/activities/ActivityCenter.h"
#include "system/activities/ActivityWatcher.h"
#include "system/notifications/DesktopNotifications.h"
#include "system/UrlOpener.h"
#include "system/intents/IntentCommand.h"
#include "widgets/WidgetReloadWatcher.h"
#include "ui/WebServer.h"

using namespace velmarin;

namespace {

// The application program: the one built beside this one, else `velmarin` on PATH.
platform::UrlOpener::Options openerOptions() {
#ifdef VELMARIN_APP_PROGRAM
    return platform::UrlOpener::defaults(VELMARIN_APP_PROGRAM);
#else
    return platform::UrlOpener::defaults("velmarin");
#endif
}

Expected<void> openLink(const std::string& url) { return platform::UrlOpener::open(url, openerOptions()); }

int usage(int status) {
    (status ? std::cerr : std::cout) << "usage: velmarin-widget [--port N] [--no-browser]\n"
                                        "       velmarin-widget intent NAME key=value…\n"
                                        "       velmarin-widget activities on|off\n";
    return status;
}

int runBoard(int port, bool openBrowser) {
    const runtime::StopSignals stopSignals;  // before any thread starts

    int status = 0;
    runtime::RunLoop loop(runtime::SystemClock::shared());
    runtime::MainActor::install(&loop);
    {
        WidgetBoardSession session(openLink);
        // Reloads the application (or an intent run from a shell) asks for arrive through the file.
        platform::WidgetReloadWatcher reloads(platform::defaultWidgetReloadFile(), [&session](const platform::WidgetReload& reload) {
            runtime::MainActor::post([&session, reload] {
                if (reload.all) session.reloadAll();
                for (const auto& kind : reload.kinds) session.reloadKind(kind);
            });
        });
        if (auto watching = reloads.start(); !watching)
            std::cerr << "velmarin-widget: reloads from the application unavailable: " << watching.error().message << "\n";
        // Live activities the application requests, updates and ends, drawn as they change, and the
        // rapid review mirrored in a resident desktop notification.
        RapidReviewNotification notification(std::make_shared<platform::DesktopNotifications>(), [](const std::string& url) {
            runtime::background([url] { return openLink(url); }, [url](Expected<void> opened) {
                if (!opened) std::cerr << "velmarin-widget: could not open " << url << ": " << opened.error().message << "\n";
            });
        });
        platform::ActivityWatcher activities(platform::AppPaths::groupFolder(), [&session, &notification](std::vector<platform::LiveActivity> running) {
            notification.show(running);
            runtime::MainActor::post([&session, running = std::move(running)] { session.host().showActivities(running); });
        });
        if (auto watching = activities.start(); !watching)
            std::cerr << "velmarin-widget: live activities unavailable: " << watching.error().message << "\n";
        ui::Host window(session.board());
        ui::WebServer server(window, {.title = "Velmarin widgets", .port = port});
        if (!server.start()) {
            std::cerr << "velmarin-widget: cannot listen on 127.0.0.1" << (port ? ":" + std::to_string(port) : "") << ": "
                      << server.bindFailure() << "\n";
            status = 1;
        } else {
            const std::string url = server.url();
            std::cout << "Velmarin widgets: " << url << std::endl;
            if (openBrowser) platform::openInBrowser(url, "velmarin-widget");
            stopSignals.run(loop);
            server.stop();
        }
        activities.stop();
        reloads.stop();
    }
    // A rating or an opener still on the pool reads statics that exit() tears down: it ends first, or
    // the board ends without exit()'s teardown.
    const bool poolEnded = runtime::endProgramWork(std::chrono::seconds(2));
    // Settings changed in the last second wait for their write: written here, on a stop signal too.
    platform::CoalescedFile::flushAll();
    runtime::MainActor::install(nullptr);
    if (!poolEnded) {
        std::cerr << "velmarin-widget: work on the background pool did not stop within 2 s; ending without it\n";
        std::cout.flush();
        std::_Exit(status);
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    if (auto usable = platform::AppPaths::checkFolders(); !usable) {
        std::cerr << "velmarin-widget: " << platform::unusableFoldersText(usable.error()) << "\n";
        return 1;
    }
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args.front() == "intent") {
        return intents::runIntentCommand(widgetIntents(), {args.begin() + 1, args.end()}, {std::cout, std::cerr, openLink});
    }
    if (!args.empty() && args.front() == "activities") {
        if (args.size() != 2 || (args[1] != "on" && args[1] != "off")) return usage(2);
        platform::FileActivityCenter center(platform::AppPaths::groupFolder());
        if (auto written = center.setActivitiesEnabled(args[1] == "on"); !written) {
            std::cerr << "velmarin-widget: " << written.error().message << "\n";
            return 1;
        }
        return 0;
    }
    int port = 0;
    bool openBrowser = true;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--port" && i + 1 < args.size()) {
            char* end = nullptr;
            const long value = std::strtol(args[++i].c_str(), &end, 10);
            if (!end || *end || args[i].empty() || value < 0 || value > 65535) return usage(2);
            port = static_cast<int>(value);
        } else if (args[i] == "--no-browser") {
            openBrowser = false;
        } else {
            return usage(args[i] == "--help" ? 0 : 2);
        }
    }
    return runBoard(port, openBrowser);
}
