#include "system/speech/SpeechWorkers.h"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace velmarin::platform::speech {

namespace {

// Never destroyed: a worker may end after main has returned.
struct Working {
    std::mutex mutex;
    std::condition_variable ended;
    int workers = 0;
};

Working& working() {
    static auto* all = new Working;
    return *all;
}

}  // namespace

void SpeechWorkers::start(std::function<void()> work) {
    {
        std::lock_guard lock(working().mutex);
        ++working().workers;
    }
    const auto ended = [] {
        std::lock_guard lock(working().mutex);
        --working().workers;
        working().ended.notify_all();
    };
    try {
        std::thread([work = std::move(work), ended]() mutable {
            work();
            // What the work holds (an engine's session, a handler's captures) goes before the count
            // says the program may end.
            work = nullptr;
            ended();
        }).detach();
    } catch (const std::system_error&) {
        ended();  // no thread: nothing to wait for
        throw;
    }
}

bool SpeechWorkers::awaitAll(std::chrono::milliseconds bound) {
    std::unique_lock lock(working().mutex);
    return working().ended.wait_for(lock, bound, [] { return working().workers == 0; });
}

}  // namespace velmarin::platform::speech
