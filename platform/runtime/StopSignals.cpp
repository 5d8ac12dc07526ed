/*
 * Takes SIGINT and SIGTERM by sigwait on a helper thread instead of through a handler.
 */
#include "runtime/StopSignals.h"

#include <pthread.h>

#include <thread>

#include "runtime/ProgramEnding.h"

namespace velmarin::runtime {

StopSignals::StopSignals() {
    sigemptyset(&signals_);
    sigaddset(&signals_, SIGINT);
    sigaddset(&signals_, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals_, nullptr);
}

void StopSignals::wait() const {
    int received = 0;
    sigwait(&signals_, &received);
    programEnding().cancel();
}

void StopSignals::run(RunLoop& loop) const {
    // The waiter inherits the blocked mask; after a signal its loop.stop() returns run(), so join
    // follows.
    std::thread waiter([this, &loop] {
        wait();
        loop.stop();
    });
    loop.run();
    waiter.join();
}

}  // namespace velmarin::runtime
