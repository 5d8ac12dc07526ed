#include "system/speech/ThreadedRecognitionTask.h"

namespace velmarin::platform::speech {

ThreadedRecognitionTask::ThreadedRecognitionTask(std::shared_ptr<SpeechAudioBufferRecognitionRequest> request,
                                                 RecognitionHandler handler, Body body)
    : run_(std::make_shared<Run>(std::move(request), std::move(handler))) {
    // The thread holds the run and the body: neither may go before it ends, whenever the task goes.
    SpeechWorkers::start([run = run_, body = std::move(body)]() mutable {
        body(*run);
        // The body's state (an engine's session) goes before running() says the body ended.
        body = nullptr;
        run->running_ = false;
    });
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
