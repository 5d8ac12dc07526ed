#pragma once
// WhisperSpeechRecognizer: the Japanese recogniser over a whisper model (SpeechModelLoad). The engine
// hears a whole stretch of audio at once rather than a stream, so each task keeps the take's audio
// (TakeAudio, 16 kHz) and, while the learner speaks, decodes the growing take again once about a
// second more has arrived and it has caught up with the buffers (a partial result when the text
// changed); when the audio ends it decodes the whole take once more and reports the final result.
// Only the last 30 s are decoded for a partial result; the final one hears everything.
//
// It is available unless its model was refused, failed to load or the engine failed on a take with it;
// unavailableReason() then says why in Vietnamese (so a take the engine failed on ends with the model's
// reason, not as a take in which nothing was heard). A task started while the model still loads waits for it before its first decoding
// (the buffers wait in the request meanwhile); a load that fails ends the task with an error.
//
// Thread safety: each task runs on a thread of its own (a ThreadedRecognitionTask) and calls its handler
// there; cancel() returns at once, after which the handler is not called again, and a decoding under way
// stops by itself within the engine's next step.

#include <memory>
#include <optional>
#include <string>

#include "recognition/SpeechModelLoad.h"
#include "system/speech/SpeechRecognizer.h"

namespace velmarin::platform::recognition {

class WhisperSpeechRecognizer final : public speech::SpeechRecognizer {
public:
    static constexpr const char* kDamagedMessage =
        "Tệp mô hình nhận diện giọng nói bị hỏng hoặc không đúng định dạng. Hãy tải lại mô hình.";
    static constexpr const char* kUnreadableMessage =
        "Không mở được tệp mô hình nhận diện giọng nói. Hãy kiểm tra lại tệp mô hình.";
    static constexpr const char* kUnusableMessage =
        "Không dùng được mô hình nhận diện giọng nói này: bộ nhận diện gặp lỗi khi nghe. Hãy tải lại mô hình hoặc dùng một mô hình khác.";
    static constexpr const char* kEnglishOnlyMessage =
        "Mô hình nhận diện giọng nói này chỉ nghe được tiếng Anh. Hãy dùng một mô hình đa ngôn ngữ (ví dụ ggml-base.bin).";

    explicit WhisperSpeechRecognizer(std::shared_ptr<SpeechModelLoad> model) : model_(std::move(model)) {}

    bool isAvailable() const override { return !model_->failure(); }
    std::optional<std::string> unavailableReason() const override;
    std::shared_ptr<speech::SpeechRecognitionTask> recognitionTask(
        std::shared_ptr<speech::SpeechAudioBufferRecognitionRequest> request, speech::RecognitionHandler handler) override;

private:
    std::shared_ptr<SpeechModelLoad> model_;
};

}  // namespace velmarin::platform::recognition
