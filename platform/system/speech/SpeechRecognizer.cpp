/*
 * Implements the buffer hand-off between the capture thread and a recognition body, plus the
 * factory and Linux's authorization. The factory yields the scripted recogniser only for ja-JP
 * with a readable script, and authorization just reports whether that factory succeeds. One mutex
 * and condition variable carry every hand-off: append and endAudio notify, next waits, and wake
 * makes a stop flag seen.
 */
#include "system/speech/SpeechRecognizer.h"

#include <cstdlib>

#include "system/Log.h"
#include "system/speech/ScriptedSpeechRecognizer.h"

namespace velmarin::platform::speech {

void SpeechAudioBufferRecognitionRequest::append(const audio::SharedAudioBuffer& buffer) {
    if (!buffer) return;
    {
        std::lock_guard lock(mutex_);
        // Buffers appended after endAudio are ignored, so the end stays final for the reader.
        if (ended_) return;
        // With kMaxPending unread buffers, the 257th append discards the oldest.
        if (pending_.size() >= kMaxPending) pending_.pop_front();
        pending_.push_back(buffer);
    }
    arrived_.notify_all();
}

void SpeechAudioBufferRecognitionRequest::endAudio() {
    {
        std::lock_guard lock(mutex_);
        ended_ = true;
    }
    arrived_.notify_all();
}

audio::SharedAudioBuffer SpeechAudioBufferRecognitionRequest::next(const std::atomic<bool>& stop) {
    std::unique_lock lock(mutex_);
    arrived_.wait(lock, [&] { return stop || ended_ || !pending_.empty(); });
    // A stop wins over buffers still pending; after the end, remaining buffers are still handed
    // out before null.
    if (stop || pending_.empty()) return nullptr;
    auto buffer = std::move(pending_.front());
    pending_.pop_front();
    return buffer;
}

void SpeechAudioBufferRecognitionRequest::wake() {
    { std::lock_guard lock(mutex_); }
    arrived_.notify_all();
}

bool SpeechAudioBufferRecognitionRequest::hasPending() const {
    std::lock_guard lock(mutex_);
    return !pending_.empty();
}

bool SpeechAudioBufferRecognitionRequest::audioEnded() const {
    std::lock_guard lock(mutex_);
    return ended_;
}

std::shared_ptr<SpeechRecognizer> SpeechRecognizer::make(const std::string& locale) {
    // The only recogniser here is the scripted one, and only when asked for; it stands in for Japanese.
    if (locale != "ja-JP") return nullptr;
    const char* path = std::getenv("VELMARIN_SPEECH_SCRIPT");
    if (!path || !*path) return nullptr;
    // A missing, oversized or malformed script is logged and gives no recogniser.
    auto script = SpeechScript::read(path);
    if (!script) {
        Log::error("speech", "VELMARIN_SPEECH_SCRIPT: " + script.error().message);
        return nullptr;
    }
    return std::make_shared<ScriptedSpeechRecognizer>(std::move(*script));
}

namespace {
class LinuxSpeechAuthorization final : public SpeechAuthorization {
public:
    explicit LinuxSpeechAuthorization(bool recognizerExists) : recognizerExists_(recognizerExists) {}
    SpeechAuthorizationStatus authorizationStatus() const override {
        return recognizerExists_ ? SpeechAuthorizationStatus::authorized : SpeechAuthorizationStatus::denied;
    }
    runtime::Task<SpeechAuthorizationStatus> requestAuthorization() override { co_return authorizationStatus(); }

private:
    bool recognizerExists_;
};
}  // namespace

std::shared_ptr<SpeechAuthorization> SpeechAuthorization::system(const std::string& locale) {
    // Makes a recogniser, reading the script file, only to learn whether one exists.
    return whenRecognizer(SpeechRecognizer::make(locale) != nullptr);
}

std::shared_ptr<SpeechAuthorization> SpeechAuthorization::whenRecognizer(bool exists) {
    return std::make_shared<LinuxSpeechAuthorization>(exists);
}

runtime::Task<SpeechAuthorizationStatus> RecordingSpeechAuthorization::requestAuthorization() {
    ++requests;
    status = answer;
    co_return answer;
}

}  // namespace velmarin::platform::speech
