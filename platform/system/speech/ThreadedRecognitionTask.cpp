#include "system/speech/ThreadedRecognitionTask.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace velmarin::platform::speech {

namespace {

// The bodies still working, process-wide. Never destroyed: a thread may end after main has returned.
struct Working {
    std::mutex mutex;
    std::condition_variable ended;
    int bodies = 0;
};

Working& working() {
    static auto* all = new Working;
    return *all;
}

}  // namespace

ThreadedRecognitionTask::ThreadedRecognitionTask(std::shared_ptr<SpeechAudioBufferRecognitionRequest> request,
                                                 RecognitionHandler handler, Body body)
    : run_(std::make_shared<Run>(std::move(request), std::move(handler))) {
    {
        // Counted before the thread starts, so a wait that comes right after sees it.
        std::lock_guard lock(working().mutex);
        ++working().bodies;
    }
    // The thread holds the run and the body: neither may go before it ends, whenever the task goes.
    std::thread([run = run_, body = std::move(body)]() mutable {
        body(*run);
        // What the body and the run hold (an engine's session, the handler's captures) goes before
        // the count says the program may end.
        body = nullptr;
        run->running_ = false;
        run.reset();
        std::lock_guard lock(working().mutex);
        --working().bodies;
        working().ended.notify_all();
    }).detach();
}

bool ThreadedRecognitionTask::awaitAll(std::chrono::milliseconds bound) {
    std::unique_lock lock(working().mutex);
    return working().ended.wait_for(lock, bound, [] { return working().bodies == 0; });
}

void ThreadedRecognitionTask::cancel() {
    {
        std::lock_guard lock(run_->reporting_);
        run_->cancelled_ = true;
    }
    run_->request_->wake();
}

bool ThreadedRecognitionTask::Run::report(std::optional<SpeechRecognitionResult> result, std::optional<Error> error) {
    std::lock_guard lock(reporting_);
    if (cancelled_) return false;
    const bool goesOn = !error && result && !result->isFinal;
    handler_(std::move(result), std::move(error));
    return goesOn;
}

}  // namespace velmarin::platform::speech
