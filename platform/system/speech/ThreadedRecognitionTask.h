#pragma once
// ThreadedRecognitionTask: a recognition task whose work runs on a thread of its own, the shape every
// recogniser here shares. The work (a body given at construction) reads the request's buffers and
// reports through the task; the task owns the stopping: cancel() flags it, wakes a body waiting for
// audio, and returns once the thread has ended, after which the handler is never called again.
//
// A body looks at cancelled() between its steps (and hands it to whatever waits or decodes, so that
// stops too) and calls report() with a result, an error or both; report() answers whether the task goes
// on: not once cancelled, after an error, or after a final result.
//
// Thread safety: cancel() from any thread (the task's own included: the thread is then left to end by
// itself); report() and cancelled() from the body, on the task's thread. The handler runs on that thread,
// under the task's reporting lock, so a cancel() that returned has seen the last report end.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "system/speech/SpeechRecognizer.h"

namespace velmarin::platform::speech {

class ThreadedRecognitionTask final : public SpeechRecognitionTask {
public:
    using Body = std::function<void(ThreadedRecognitionTask& task)>;

    ThreadedRecognitionTask(std::shared_ptr<SpeechAudioBufferRecognitionRequest> request, RecognitionHandler handler, Body body);
    ~ThreadedRecognitionTask() override;
    ThreadedRecognitionTask(const ThreadedRecognitionTask&) = delete;
    ThreadedRecognitionTask& operator=(const ThreadedRecognitionTask&) = delete;

    void cancel() override;

    // The body's side.
    SpeechAudioBufferRecognitionRequest& request() { return *request_; }
    const std::atomic<bool>& cancelled() const { return cancelled_; }
    // Hands a report to the handler unless cancelled; whether the task goes on.
    bool report(std::optional<SpeechRecognitionResult> result, std::optional<Error> error);

private:
    // Constant after construction.
    std::shared_ptr<SpeechAudioBufferRecognitionRequest> request_;
    RecognitionHandler handler_;
    Body body_;

    std::mutex reporting_;
    std::atomic<bool> cancelled_ = false;  // set under reporting_, so no report starts after cancel() returns
    std::thread thread_;                   // started last, once everything it reads is in place
};

}  // namespace velmarin::platform::speech
