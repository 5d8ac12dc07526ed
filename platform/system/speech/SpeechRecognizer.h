#pragma once
// Speech recognition: a recogniser for one locale, the audio request that a take's buffers are
// appended to, and the recognition task that turns them into results.
//
// - SpeechRecognizer::make(locale): the scripted recogniser for Japanese when VELMARIN_SPEECH_SCRIPT
//   names a script (ScriptedSpeechRecognizer, for demonstrations and tests), else none. The program's
//   own recogniser, over a speech model when one is found, is made by recognition/SystemSpeechRecognizer.
// - SpeechAudioBufferRecognitionRequest: append() from the capture thread, endAudio() once the take's
//   audio is over; the running task reads what was appended, in order. It keeps at most kMaxPending
//   buffers not yet read (a recogniser that falls behind drops the oldest, which a live take would
//   rather lose than lag on).
// - recognitionTask(request, handler): starts recognising the request; the handler is called on the
//   task's own thread (never the main actor) with a result, an error, or both, until the task ends or
//   is cancelled. A cancelled task calls it no more once cancel() has returned.
// - SpeechAuthorization: whether speech recognition may be used. Linux asks nobody: the system's
//   answer is authorized whenever a recogniser exists, else denied.
//
// Thread safety: as said above; SpeechRecognizer and SpeechAuthorization from the main actor.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "runtime/Task.h"
#include "system/Error.h"
#include "system/audio/AudioPCMBuffer.h"

namespace velmarin::platform::speech {

struct SpeechRecognitionResult {
    std::string formattedString;  // the best transcription
    bool isFinal = false;
};

class SpeechAudioBufferRecognitionRequest {
public:
    static constexpr std::size_t kMaxPending = 256;

    bool shouldReportPartialResults = true;  // set before the task starts

    void append(const audio::SharedAudioBuffer& buffer);
    void endAudio();

    // The recogniser's side: the next buffer, waiting until one is appended; none once the audio has
    // ended and every buffer was read, or when `stop` turns true (woken by wake()).
    audio::SharedAudioBuffer next(const std::atomic<bool>& stop);
    void wake();
    bool audioEnded() const;
    // Whether buffers wait to be read (a recogniser that decodes in stretches waits until it caught up).
    bool hasPending() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<audio::SharedAudioBuffer> pending_;
    bool ended_ = false;
};

class SpeechRecognitionTask {
public:
    virtual ~SpeechRecognitionTask() = default;
    virtual void cancel() = 0;
};

using RecognitionHandler =
    std::function<void(std::optional<SpeechRecognitionResult> result, std::optional<Error> error)>;

class SpeechRecognizer {
public:
    virtual ~SpeechRecognizer() = default;
    // Whether it can serve now.
    virtual bool isAvailable() const = 0;
    // When it cannot serve and knows why (its model is damaged, say): the reason, for the learner.
    virtual std::optional<std::string> unavailableReason() const { return std::nullopt; }
    virtual std::shared_ptr<SpeechRecognitionTask> recognitionTask(
        std::shared_ptr<SpeechAudioBufferRecognitionRequest> request, RecognitionHandler handler) = 0;

    // The system's recogniser for the locale ("ja-JP"), or null.
    static std::shared_ptr<SpeechRecognizer> make(const std::string& locale);
};

enum class SpeechAuthorizationStatus { notDetermined, denied, restricted, authorized };

class SpeechAuthorization {
public:
    virtual ~SpeechAuthorization() = default;
    virtual SpeechAuthorizationStatus authorizationStatus() const = 0;
    virtual runtime::Task<SpeechAuthorizationStatus> requestAuthorization() = 0;

    // Linux: authorized when make(locale) gives a recogniser, else denied; nobody is asked.
    static std::shared_ptr<SpeechAuthorization> system(const std::string& locale);
    // Linux's answer for a recogniser that exists or not.
    static std::shared_ptr<SpeechAuthorization> whenRecognizer(bool exists);
};

// Answers from fields and counts the questions, for tests.
class RecordingSpeechAuthorization final : public SpeechAuthorization {
public:
    SpeechAuthorizationStatus authorizationStatus() const override { return status; }
    runtime::Task<SpeechAuthorizationStatus> requestAuthorization() override;

    SpeechAuthorizationStatus status = SpeechAuthorizationStatus::authorized;
    SpeechAuthorizationStatus answer = SpeechAuthorizationStatus::authorized;  // the user's answer; the status follows it
    std::size_t requests = 0;
};

}  // namespace velmarin::platform::speech
