#include "runtime/MainActor.h"

#include <atomic>
#include <cassert>

namespace velmarin::runtime {

namespace {
std::atomic<RunLoop*> installed{nullptr};
}

void MainActor::install(RunLoop* loop) { installed = loop; }

RunLoop& MainActor::loop() {
    RunLoop* loop = installed.load();
    assert(loop && "no main actor installed");
    return *loop;
}

bool MainActor::isInstalled() { return installed.load() != nullptr; }

}  // namespace velmarin::runtime
