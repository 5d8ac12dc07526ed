#include "TestRuntime.h"

namespace velmarin::testing {

TestRuntime::TestRuntime(runtime::WallTime start) : clock_(start), loop_(clock_) {
    runtime::MainActor::install(&loop_);
}

TestRuntime::~TestRuntime() {
    runtime::MainActor::install(nullptr);
}

}  // namespace velmarin::testing
