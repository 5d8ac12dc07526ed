#pragma once
// MainActor: the process's main run loop, reached from anywhere. Views, the host, the application
// model and every observable store live on it. The program installs the loop it serves; tests install
// one on a ManualClock (see tests/support/TestRuntime.h).
// Work posted (or timed) while no loop is installed is dropped, never run: a job of the background
// pool that ends after the program's loop has gone hands its result to no one. install() waits for a
// post under way from another thread, so once the loop is uninstalled no thread reaches it.
// Thread safety: post/after/isCurrent from any thread; install/uninstall before and after use.

#include <functional>

#include "runtime/RunLoop.h"

namespace velmarin::runtime {

class MainActor {
public:
    static void install(RunLoop* loop);
    static RunLoop& loop();
    static bool isInstalled();

    static void post(std::function<void()> work);
    static TimerHandle after(Duration delay, std::function<void()> work);
    static bool isCurrent() { return isInstalled() && loop().isCurrentThread(); }
    static Clock& clock() { return loop().clock(); }
};

}  // namespace velmarin::runtime
