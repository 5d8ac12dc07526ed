#include "system/speech/ThreadedRecognitionTask.h"

namespace velmarin::platform::speech {

ThreadedRecognitionTask::ThreadedRecognitionTask(std::shared_ptr<SpeechAudioBufferRecognitionRequest> request,
                                                 RecognitionHandler handler, Body body)
    : request_(std::move(request)), handler_(std::move(handler)), body_(std::move(body)) {
    thread_ = std::thread([this] { body_(*this); });
}

ThreadedRecognitionTask::~ThreadedRecognitionTask() { cancel(); }

void ThreadedRecognitionTask::cancel() {
    {
        std::lock_guard lock(reporting_);
        cancelled_ = true;
    }
    request_->wake();
    if (!thread_.joinable()) return;
    // Cancelled from its own report: joining would wait for itself; the body sees the flag and returns.
    if (thread_.get_id() == std::this_thread::get_id()) thread_.detach();
    else thread_.join();
}

bool ThreadedRecognitionTask::report(std::optional<SpeechRecognitionResult> result, std::optional<Error> error) {
    std::lock_guard lock(reporting_);
    if (cancelled_) return false;
    const bool goesOn = !error && result && !result->isFinal;
    handler_(std::move(result), std::move(error));
    return goesOn;
}

}  // namespace velmarin::platform::speech
