#include "recognition/WhisperSpeechRecognizer.h"

#include <atomic>
#include <mutex>
#include <span>
#include <thread>

#include "recognition/TakeAudio.h"
#include "system/Log.h"

namespace velmarin::platform::recognition {

namespace {

using speech::SpeechRecognitionResult;
constexpr std::size_t kPartialEvery = WhisperModel::kSampleRate;       // a second of new audio
constexpr std::size_t kPartialWindow = 30 * WhisperModel::kSampleRate;  // the engine's window

class WhisperTask final : public speech::SpeechRecognitionTask {
public:
    WhisperTask(std::shared_ptr<SpeechModelLoad> model, std::shared_ptr<speech::SpeechAudioBufferRecognitionRequest> request,
                speech::RecognitionHandler handler)
        : model_(std::move(model)), request_(std::move(request)), handler_(std::move(handler)) {
        thread_ = std::thread([this] { run(); });
    }
    ~WhisperTask() override { cancel(); }

    void cancel() override {
        {
            std::lock_guard lock(reporting_);
            cancelled_ = true;
        }
        request_->wake();
        if (!thread_.joinable()) return;
        if (thread_.get_id() == std::this_thread::get_id()) thread_.detach();
        else thread_.join();
    }

private:
    // Reports unless cancelled; whether the task goes on.
    bool report(std::optional<SpeechRecognitionResult> result, std::optional<Error> error) {
        std::lock_guard lock(reporting_);
        if (cancelled_) return false;
        const bool goesOn = !error && result && !result->isFinal;
        handler_(std::move(result), std::move(error));
        return goesOn;
    }

    bool failed(const Error& error) {
        Log::error("speech", "recognition failed: " + error.message);
        report(std::nullopt, error);
        return false;
    }

    // The session of the loaded model, made on first use (waiting for the load); none when the load
    // failed or the task was cancelled.
    WhisperSession* session() {
        if (session_) return session_.get();
        auto model = model_->wait(cancelled_);
        if (!model) return nullptr;
        auto made = model->session();
        if (!made) {
            ended_ = true;
            failed(made.error());
            return nullptr;
        }
        session_ = std::move(*made);
        return session_.get();
    }

    // A partial result for the take so far, when it has grown enough; whether the task goes on.
    bool partial(TakeAudio& audio) {
        const auto& samples = audio.samples();
        if (!request_->shouldReportPartialResults || samples.size() < decoded_ + kPartialEvery || request_->hasPending()) return true;
        // A model still loading is waited for: the buffers meanwhile wait in the request.
        WhisperSession* engine = session();
        if (!engine) return !cancelled_ && !ended_ && (!model_->failure() || unavailable());
        decoded_ = samples.size();
        const std::size_t from = samples.size() > kPartialWindow ? samples.size() - kPartialWindow : 0;
        auto text = engine->transcribe(std::span(samples).subspan(from), WhisperSession::Pass::partial, cancelled_);
        if (cancelled_) return false;
        if (!text) return failed(text.error());
        if (text->empty() || *text == lastPartial_) return true;
        lastPartial_ = *text;
        return report(SpeechRecognitionResult{*text, false}, std::nullopt);
    }

    bool unavailable() {
        failed(Error{"recognition", "the speech model is not usable: " + model_->failure()->detail});
        return false;
    }

    void run() {
        TakeAudio audio;
        for (;;) {
            auto buffer = request_->next(cancelled_);
            if (!buffer) break;
            audio.append(*buffer);
            if (!partial(audio)) return;
        }
        if (cancelled_) return;
        audio.finish();
        WhisperSession* engine = session();
        if (cancelled_) return;
        if (!engine) {
            if (!ended_ && model_->failure()) unavailable();
            return;
        }
        auto text = engine->transcribe(audio.samples(), WhisperSession::Pass::final, cancelled_);
        if (cancelled_) return;
        if (!text) {
            failed(text.error());
            return;
        }
        report(SpeechRecognitionResult{*text, true}, std::nullopt);
    }

    std::shared_ptr<SpeechModelLoad> model_;
    std::shared_ptr<speech::SpeechAudioBufferRecognitionRequest> request_;
    speech::RecognitionHandler handler_;
    std::unique_ptr<WhisperSession> session_;
    std::size_t decoded_ = 0;  // samples heard by the last partial decoding
    std::string lastPartial_;
    bool ended_ = false;  // an error was reported
    std::mutex reporting_;
    std::atomic<bool> cancelled_ = false;  // set under reporting_, so no report starts after cancel() returns
    std::thread thread_;
};

}  // namespace

std::optional<std::string> WhisperSpeechRecognizer::unavailableReason() const {
    const auto failure = model_->failure();
    if (!failure) return std::nullopt;
    switch (failure->problem) {
        case ModelProblem::unreadable: return kUnreadableMessage;
        case ModelProblem::englishOnly: return kEnglishOnlyMessage;
        case ModelProblem::damaged: break;
    }
    return kDamagedMessage;
}

std::shared_ptr<speech::SpeechRecognitionTask> WhisperSpeechRecognizer::recognitionTask(
    std::shared_ptr<speech::SpeechAudioBufferRecognitionRequest> request, speech::RecognitionHandler handler) {
    return std::make_shared<WhisperTask>(model_, std::move(request), std::move(handler));
}

}  // namespace velmarin::platform::recognition
