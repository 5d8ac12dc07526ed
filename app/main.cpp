// velmarin: the application. Starts the UI host on 127.0.0.1 (a free port, or --port N), prints the
// page's address with its token, and opens it with the desktop's opener (xdg-open) when there is one.
//   velmarin [--port N] [--no-browser]
//   velmarin open velmarin://study      hands a deep link to the running instance (or starts one with it)
// The study server is the built-in production one unless VELMARIN_SERVER_URL names another.
// One instance per user: a second start shows the running instance's window. Stops on SIGINT or SIGTERM.

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/AppModel.h"
#include "runtime/Clock.h"
#include "runtime/MainActor.h"
#include "shell/design/VLTheme.h"
#include "shell/entry/InstanceChannel.h"
#include "shell/entry/VelmarinApp.h"
#include "shell/flow/SceneEvents.h"
#include "ui/WebServer.h"

extern char** environ;

using namespace velmarin;

namespace {

struct Options {
    int port = 0;
    bool openBrowser = true;
    std::optional<std::string> url;  // `open <url>`
};

int usage(int status) {
    (status ? std::cerr : std::cout) << "usage: velmarin [--port N] [--no-browser]\n"
                                        "       velmarin open <url>      (velmarin://study, velmarin://rapid, velmarin://saved)\n";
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
        } else {
            status = usage(arg == "--help" ? 0 : 2);
            return std::nullopt;
        }
    }
    return options;
}

// The desktop's opener, when there is one; it is not waited for beyond its own start.
void openInBrowser(const std::string& url) {
    std::vector<char*> args{const_cast<char*>("xdg-open"), const_cast<char*>(url.c_str()), nullptr};
    pid_t child = 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawnp(&child, "xdg-open", &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        std::cerr << "velmarin: no desktop opener (xdg-open); open the address above in a browser\n";
        return;
    }
    std::thread([child] { waitpid(child, nullptr, 0); }).detach();
}

}  // namespace

int main(int argc, char** argv) {
    int status = 0;
    auto options = parse(argc, argv, status);
    if (!options) return status;

    const auto channelPath = InstanceChannel::defaultPath();
    // A running instance takes the deep link, or shows its window again.
    if (options->url) {
        if (auto answer = InstanceChannel::request(channelPath, "open " + *options->url); answer && *answer == "ok") {
            std::cout << "velmarin: opened " << *options->url << " in the running instance" << std::endl;
            return 0;
        }
    } else if (auto address = InstanceChannel::request(channelPath, "address"); address && address->starts_with("http")) {
        std::cout << "Velmarin is already running: " << *address << std::endl;
        if (options->openBrowser) openInBrowser(*address);
        return 0;
    }

    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);  // before any thread starts: only the waiter takes them

    runtime::RunLoop loop(runtime::SystemClock::shared());
    runtime::MainActor::install(&loop);
    {
        VelmarinIOSApp application;
        auto window = application.makeWindow();
        ui::WebServer server(*window, {.title = "Velmarin", .colorTokens = VLColor::all(), .port = options->port});
        if (!server.start()) {
            std::cerr << "velmarin: cannot listen on 127.0.0.1" << (options->port ? ":" + std::to_string(options->port) : "")
                      << "\n";
            status = 1;
        } else {
            const std::string url = server.url();
            InstanceChannel channel(channelPath);
            auto listening = channel.start({
                .open = [](std::string link) { runtime::MainActor::post([link] { SceneEvents::shared().openURL(link); }); },
                .address = [url] { return url; },
            });
            if (!listening) std::cerr << "velmarin: deep links unavailable: " << listening.error().message << "\n";
            if (options->url) SceneEvents::shared().openURL(*options->url);

            std::cout << "Velmarin: " << url << std::endl;
            if (options->openBrowser) openInBrowser(url);

            std::thread waiter([&] {
                int received = 0;
                sigwait(&stopSignals, &received);
                loop.stop();
            });
            loop.run();
            waiter.join();
            channel.stop();
            server.stop();
        }
        window.reset();
        // Let the model's own tasks (a sync under way) end before it goes.
        loop.runUntil([&] { return application.app()->activeTasks() == 0; }, std::chrono::seconds(5));
    }
    runtime::MainActor::install(nullptr);
    return status;
}
