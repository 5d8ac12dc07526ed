#pragma once
// ThreadedRecognitionTask: a recognition task whose work runs on a thread of its own, the shape every
// recogniser here shares. The work (a body given at construction) reads the request's buffers and
// reports through its Run; the task owns the stopping: cancel() flags the run and wakes a body waiting
// for audio, and once it has returned the handler is never called again.
//
// cancel() never waits for the body: a decoding stops only at the engine's next step, which on a large
// model is seconds away, and the caller is the main actor (a learner's tap on stop). The thread is one
// of the SpeechWorkers, left to end by itself; what it uses (the request, the handler, the body and its
// state) is shared with it and freed by whichever of the two ends last. running() says whether the body
// still works. The program waits for every speech worker before it ends (SpeechWorkers::awaitAll).
//
// A body looks at cancelled() between its steps (and hands it to whatever waits or decodes, so that
// stops too) and calls report() with a result, an error or both; report() answers whether the task goes
// on: not once cancelled, after an error, or after a final result.
//
// Thread safety: cancel() and running() from any thread; the Run's calls from the body, on the task's
// thread. The handler runs on that thread under the run's reporting lock, so a cancel() that returned
// has seen the last report end.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "system/speech/SpeechRecognizer.h"
#include "system/speech/SpeechWorkers.h"

namespace velmarin::platform::speech {

class ThreadedRecognitionTask final : public SpeechRecognitionTask {
public:
    // What the body sees of its task.
    class Run {
    public:
        Run(std::shared_ptr<SpeechAudioBufferRecognitionRequest> request, RecognitionHandler handler)
            : request_(std::move(request)), handler_(std::move(handler)) {}
        SpeechAudioBufferRecognitionRequest& request() { return *request_; }
        const std::atomic<bool>& cancelled() const { return cancelled_; }
        // Hands a report to the handler unless cancelled; whether the task goes on.
        bool report(std::optional<SpeechRecognitionResult> result, std::optional<Error> error);

    private:
        friend class ThreadedRecognitionTask;
        // Constant after construction.
        std::shared_ptr<SpeechAudioBufferRecognitionRequest> request_;
        RecognitionHandler handler_;

        std::mutex reporting_;
        std::atomic<bool> cancelled_ = false;  // set under reporting_, so no report starts after cancel() returns
        std::atomic<bool> running_ = true;
    };
    using Body = std::function<void(Run& run)>;

    ThreadedRecognitionTask(std::shared_ptr<SpeechAudioBufferRecognitionRequest> request, RecognitionHandler handler, Body body);
    ~ThreadedRecognitionTask() override { cancel(); }
    ThreadedRecognitionTask(const ThreadedRecognitionTask&) = delete;
    ThreadedRecognitionTask& operator=(const ThreadedRecognitionTask&) = delete;

    void cancel() override;
    bool running() const { return run_->running_; }

private:
    std::shared_ptr<Run> run_;
};

}  // namespace velmarin::platform::speech
