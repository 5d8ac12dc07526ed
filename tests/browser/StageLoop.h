// The main loop every browser-test stage shares: SIGINT and SIGTERM are blocked before any thread starts
// (so only the waiter takes them), the main actor runs on this thread, and `serve` prints
// "READY <url>" once the page server listens and serves until a signal.
// One per process, made first in `main` and destroyed last.
#pragma once

#include <signal.h>

#include <string_view>

#include "runtime/RunLoop.h"

namespace velmarin::ui {
class WebServer;
}

namespace velmarin::testing {

class StageLoop {
public:
    StageLoop();
    ~StageLoop();
    StageLoop(const StageLoop&) = delete;
    StageLoop& operator=(const StageLoop&) = delete;

    // Starts the server and runs the loop until a signal; 1 when it cannot listen (`name` says who).
    int serve(ui::WebServer& server, std::string_view name);

    runtime::RunLoop& loop() { return loop_; }

private:
    sigset_t signals_{};
    runtime::RunLoop loop_;
};

}  // namespace velmarin::testing
