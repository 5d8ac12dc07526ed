#include "recognition/WhisperSpeechRecognizer.h"

#include <chrono>
#include <cstdio>
#include <span>

#include "recognition/TakeAudio.h"
#include "system/Log.h"
#include "system/speech/ThreadedRecognitionTask.h"

namespace velmarin::platform::recognition {

namespace {

using speech::SpeechRecognitionResult;
constexpr std::size_t kPartialEvery = WhisperModel::kSampleRate;       // a second of new audio
constexpr std::size_t kPartialWindow = 30 * WhisperModel::kSampleRate;  // the engine's window

// One take's decoding, run by its task's thread: the take's audio, the engine's session and what the
// partial results reported so far.
class WhisperTake {
public:
    explicit WhisperTake(std::shared_ptr<SpeechModelLoad> model) : model_(std::move(model)) {}

    void run(speech::ThreadedRecognitionTask::Run& task) {
        TakeAudio audio;
        for (;;) {
            auto buffer = task.request().next(task.cancelled());
            if (!buffer) break;
            audio.append(*buffer);
            if (!partial(task, audio)) return;
        }
        if (task.cancelled()) return;
        audio.finish();
        WhisperSession* engine = session(task);
        if (task.cancelled()) return;
        if (!engine) {
            if (!ended_ && model_->failure()) unavailable(task);
            return;
        }
        heard(task, audio.samples(), WhisperSession::Pass::final);
    }

private:
    bool failed(speech::ThreadedRecognitionTask::Run& task, const Error& error) {
        Log::error("speech", "recognition failed: " + error.message);
        task.report(std::nullopt, error);
        return false;
    }

    // The engine failed on this take: the model is unusable from now on, which the learner hears as
    // the take's end (marked before the error is reported, so the reason is there when it arrives).
    bool engineFailed(speech::ThreadedRecognitionTask::Run& task, const Error& error) {
        model_->failedOnATake(error.message);
        return failed(task, error);
    }

    bool unavailable(speech::ThreadedRecognitionTask::Run& task) {
        return failed(task, Error{"recognition", "the speech model is not usable: " + model_->failure()->detail});
    }

    // The session of the loaded model, made on first use (waiting for the load); none when the load
    // failed or the task was cancelled.
    WhisperSession* session(speech::ThreadedRecognitionTask::Run& task) {
        if (session_) return session_.get();
        auto model = model_->wait(task.cancelled());
        if (!model) return nullptr;
        auto made = model->session();
        if (!made) {
            ended_ = true;
            engineFailed(task, made.error());
            return nullptr;
        }
        session_ = std::move(*made);
        return session_.get();
    }

    // A partial result for the take so far, when it has grown enough; whether the task goes on.
    bool partial(speech::ThreadedRecognitionTask::Run& task, TakeAudio& audio) {
        const auto& samples = audio.samples();
        auto& request = task.request();
        if (!request.shouldReportPartialResults || samples.size() < decoded_ + kPartialEvery || request.hasPending()) return true;
        // A model still loading is waited for: the buffers meanwhile wait in the request.
        WhisperSession* engine = session(task);
        if (!engine) return !task.cancelled() && !ended_ && (!model_->failure() || unavailable(task));
        decoded_ = samples.size();
        const std::size_t from = samples.size() > kPartialWindow ? samples.size() - kPartialWindow : 0;
        return heard(task, std::span(samples).subspan(from), WhisperSession::Pass::partial);
    }

    // Decodes `samples` and reports the text (a partial one only when it changed); whether the task goes on.
    bool heard(speech::ThreadedRecognitionTask::Run& task, std::span<const float> samples, WhisperSession::Pass pass) {
        const auto began = std::chrono::steady_clock::now();
        auto text = session_->transcribe(samples, pass, task.cancelled());
        if (task.cancelled()) return false;
        if (!text) return engineFailed(task, text.error());
        const bool final = pass == WhisperSession::Pass::final;
        if (!final && (text->empty() || *text == lastPartial_)) return true;
        if (!final) lastPartial_ = *text;
        // What the engine reported, for whoever checks a take against its score (the browser suite).
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - began;
        char timing[96];
        std::snprintf(timing, sizeof timing, "%s, %.1f s of audio decoded in %.2f s", final ? "final" : "partial",
                      static_cast<double>(samples.size()) / WhisperModel::kSampleRate, took.count());
        Log::debug("speech", std::string("the engine heard (") + timing + "): " + *text);
        return task.report(SpeechRecognitionResult{*text, final}, std::nullopt);
    }

    std::shared_ptr<SpeechModelLoad> model_;
    std::unique_ptr<WhisperSession> session_;
    std::size_t decoded_ = 0;  // samples heard by the last partial decoding
    std::string lastPartial_;
    bool ended_ = false;  // an error was reported
};

}  // namespace

std::optional<std::string> WhisperSpeechRecognizer::unavailableReason() const {
    const auto failure = model_->failure();
    if (!failure) return std::nullopt;
    switch (failure->problem) {
        case ModelProblem::unreadable: return kUnreadableMessage;
        case ModelProblem::englishOnly: return kEnglishOnlyMessage;
        case ModelProblem::unusable: return kUnusableMessage;
        case ModelProblem::damaged: break;
    }
    return kDamagedMessage;
}

std::shared_ptr<speech::SpeechRecognitionTask> WhisperSpeechRecognizer::recognitionTask(
    std::shared_ptr<speech::SpeechAudioBufferRecognitionRequest> request, speech::RecognitionHandler handler) {
    auto take = std::make_shared<WhisperTake>(model_);
    return std::make_shared<speech::ThreadedRecognitionTask>(std::move(request), std::move(handler),
                                                             [take](speech::ThreadedRecognitionTask::Run& task) { take->run(task); });
}

}  // namespace velmarin::platform::recognition
