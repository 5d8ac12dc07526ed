// velmarin-study-server: the local study server for development and demonstrations.
//   velmarin-study-server [--port N] [--data DIR] [--content DIR] [--strokes DIR] [--strokes-jp DIR]
// --port 0 picks a free port; the chosen port is printed on the first line ("port N").
// Data (study.sqlite; an earlier version's accounts.json and progress.json are taken in once) defaults to <app folder>/study-server, i.e.
// $VELMARIN_HOME/velmarin/study-server or ~/.local/share/velmarin/study-server.
// Stops on SIGINT or SIGTERM.
// It starts itself once more under its heap settings (AllocatorTunables.h); GLIBC_TUNABLES given to it
// are kept, and a tool that follows the program (valgrind) needs them given, or --trace-children=yes.
#include <cstring>
#include <iostream>
#include <string>

#include "AllocatorTunables.h"
#include "StudyServer.h"
#include "runtime/StopSignals.h"
#include "system/AppPaths.h"

using velmarin::studyserver::ServerOptions;
using velmarin::studyserver::StudyServer;

int main(int argc, char** argv) {
    // Before anything else: the program may be replaced by itself under the heap settings it needs.
    velmarin::studyserver::restartWithServerTunables(argv);
    // The app's rule: no home, or an app folder that is a link or another user's, and nothing is read
    // or written, rather than accounts going to a place others control.
    if (auto usable = velmarin::platform::AppPaths::checkFolders(); !usable) {
        std::cerr << "velmarin-study-server: " << velmarin::platform::unusableFoldersText(usable.error()) << "\n";
        return 1;
    }
    ServerOptions options = ServerOptions::defaults();
    options.keepRequests = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::cerr << "velmarin-study-server: " << arg << " needs a value\n";
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--port") {
            try {
                options.port = std::stoi(next());
            } catch (const std::exception&) {
                std::cerr << "velmarin-study-server: --port needs a number\n";
                return 2;
            }
        } else if (arg == "--data") {
            options.dataFolder = next();
        } else if (arg == "--content") {
            options.contentFolder = next();
        } else if (arg == "--strokes") {
            options.strokeDataFolder = next();
        } else if (arg == "--strokes-jp") {
            options.japaneseStrokeDataFolder = next();
        } else {
            std::cerr << "usage: velmarin-study-server [--port N] [--data DIR] [--content DIR] [--strokes DIR] [--strokes-jp DIR]\n";
            return arg == "--help" ? 0 : 2;
        }
    }

    const velmarin::runtime::StopSignals stopSignals;  // before the server's threads start

    auto server = StudyServer::start(options);
    if (!server) {
        std::cerr << "velmarin-study-server: " << server.error().message << "\n";
        return 1;
    }
    std::cout << "port " << (*server)->port() << "\n"
              << "velmarin-study-server: " << (*server)->apiBase() << " (data in " << options.dataFolder.string()
              << ")" << std::endl;
    stopSignals.wait();
    (*server)->stop();
    (*server)->waitUntilStopped();
    return 0;
}
