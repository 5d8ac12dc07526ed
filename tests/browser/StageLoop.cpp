/*
 * Sets up the main loop shared by the browser stages: the constructor blocks the stop signals and
 * installs its run loop as the main actor, serve runs that loop while a waiter thread sits in
 * sigwait, and the destructor uninstalls the loop.
 */
#include "StageLoop.h"

#include <pthread.h>

#include <iostream>
#include <thread>

#include "runtime/MainActor.h"
#include "runtime/Clock.h"
#include "ui/WebServer.h"

namespace velmarin::testing {

namespace {

// Runs before the loop's member is built, so the mask is set before anything can start a thread.
sigset_t blockedStopSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // sigwait can only take signals that are blocked; threads made later inherit this mask, so no
    // thread ends the process on the default action.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    return signals;
}

}  // namespace

StageLoop::StageLoop() : signals_(blockedStopSignals()), loop_(runtime::SystemClock::shared()) {
    runtime::MainActor::install(&loop_);
}

StageLoop::~StageLoop() { runtime::MainActor::install(nullptr); }

int StageLoop::serve(ui::WebServer& server, std::string_view name) {
    if (!server.start()) {
        std::cerr << name << ": cannot listen on 127.0.0.1\n";
        return 1;
    }
    std::cout << "READY " << server.url() << std::endl;
    // The waiter stops the loop only after sigwait returns, so once run returns the waiter has
    // finished and join does not block.
    std::thread waiter([this] {
        int signal = 0;
        sigwait(&signals_, &signal);
        loop_.stop();
    });
    loop_.run();
    waiter.join();
    server.stop();
    return 0;
}

}  // namespace velmarin::testing
