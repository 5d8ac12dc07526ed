#include "TestRuntime.h"

#include "runtime/BackgroundPool.h"

namespace velmarin::testing {

TestRuntime::TestRuntime(runtime::WallTime start) : clock_(start), loop_(clock_) {
    runtime::MainActor::install(&loop_);
}

// Work a test left on the pool (a load its screen started, a sync) ends before the loop goes: its hop
// back to the main actor would otherwise reach a destroyed loop.
// The pool's last step posts nothing, so the loop is asked again every few milliseconds.
TestRuntime::~TestRuntime() {
    const auto idle = [] { return runtime::BackgroundPool::shared().idle(); };
    for (int tries = 0; tries < 1000 && !loop_.runUntil(idle, std::chrono::milliseconds(10)); ++tries) {}
    loop_.runUntilIdle();
    runtime::MainActor::install(nullptr);
}

}  // namespace velmarin::testing
