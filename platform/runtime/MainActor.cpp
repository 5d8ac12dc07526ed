#include "runtime/MainActor.h"

#include <atomic>
#include <cassert>
#include <mutex>
#include <shared_mutex>

namespace velmarin::runtime {

namespace {
std::atomic<RunLoop*> installed{nullptr};
// Held shared by every post and after, and alone by install: the loop is not uninstalled (and so not
// destroyed) while another thread posts to it.
std::shared_mutex& gate() {
    static auto* made = new std::shared_mutex;
    return *made;
}
}  // namespace

void MainActor::install(RunLoop* loop) {
    std::unique_lock lock(gate());
    installed = loop;
}

RunLoop& MainActor::loop() {
    RunLoop* loop = installed.load();
    assert(loop && "no main actor installed");
    return *loop;
}

bool MainActor::isInstalled() { return installed.load() != nullptr; }

void MainActor::post(std::function<void()> work) {
    std::shared_lock lock(gate());
    if (RunLoop* loop = installed.load()) loop->post(std::move(work));
}

TimerHandle MainActor::after(Duration delay, std::function<void()> work) {
    std::shared_lock lock(gate());
    if (RunLoop* loop = installed.load()) return loop->after(delay, std::move(work));
    return {};
}

}  // namespace velmarin::runtime
