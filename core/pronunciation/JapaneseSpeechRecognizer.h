#pragma once
// JapaneseSpeechRecognizer: records one take from the microphone and transcribes it live with the
// recogniser for "ja-JP", metering the loudness of every buffer. It publishes the running transcript,
// whether a take runs, the current and the peak level of the take, and the last Vietnamese error. The
// practice card creates one, starts and stops takes with its record button, draws `level` as bars and,
// once `isRecording` has turned false, scores `transcript` with `peakLevel`.
//
// Observation: a plain main-actor object; every change happens in a main-actor turn, after which the
// UI host renders, so a view reads the accessors below (and compares them in onChange).
//
// A take: start() clears the error, the transcript and the peak; fails with a message (no recogniser,
// permissions refused, no input, the engine does not start) or installs a tap (1024 frames on bus 0),
// starts the recognition task and the engine, and sets isRecording. It ends exactly through finishing:
// a final result, a recognition error, stop(), or the engine's input ending (the page went away, no
// audio for 2 s); the clean-up releases engine, task and request, zeroes `level`, and an empty
// transcript (spaces and tabs trimmed) sets the no-speech message. `peakLevel` and `transcript` keep the
// take's values for scoring.
//
// Levels: the root mean square of channel 0 of each buffer, in single precision; a buffer without
// float data, with no frames or with a sample that is not finite changes no level. Levels posted before
// the tap was removed may still land after a take ended (level, and for a louder buffer peakLevel,
// change once more).
//
// Takes are numbered: results and errors of a take that has ended (its task cancelled, a late error)
// act on nothing, so they can never end or fill a later take. start() while a start is still pending
// (permission prompts, the page opening its microphone) or while recording does nothing.
//
// Lifetime: made with create() in a shared_ptr; the capture thread and the recognition task hold it
// weakly, so freeing it (its card gone) ends the running take at once: the tap is removed and the
// engine stopped (the page's tracks stop), the task cancelled, and nothing posted later touches it.
// A pending start() holds it weakly too and gives up what it made once the object is gone.
//
// Thread safety: main actor only; the tap block and the result handler run on platform threads and
// only post to the main actor.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "runtime/Task.h"
#include "system/audio/AudioEngine.h"
#include "system/audio/RecordPermission.h"
#include "system/speech/AudioSession.h"
#include "system/speech/SpeechRecognizer.h"

namespace velmarin {

class JapaneseSpeechRecognizer : public std::enable_shared_from_this<JapaneseSpeechRecognizer> {
public:
    static constexpr const char* kLocale = "ja-JP";
    static constexpr std::uint32_t kTapBufferSize = 1024;

    static constexpr const char* kUnavailableMessage = "Dịch vụ nhận diện giọng nói chưa sẵn sàng trên thiết bị này.";
    static constexpr const char* kPermissionMessage = "Vui lòng cấp quyền Micro + Nhận diện giọng nói trong Cài đặt.";
    static constexpr const char* kNoInputMessage = "Thiết bị không có đầu vào micro khả dụng.";
    static constexpr const char* kEngineMessage = "Không thể khởi động micro ghi âm.";
    static constexpr const char* kNoSpeechMessage = "Không phát hiện âm thanh giọng nói. Hãy thử nói to và rõ ràng hơn nhé.";

    // What a recogniser drives. The composition root puts the program's into the window's environment
    // (the page's microphone); tests give fakes. A missing recogniser (makeRecognizer absent or giving
    // null) makes every take fail with kUnavailableMessage; a missing permission, session or engine
    // counts as refused, no input and an engine that does not start.
    struct Services {
        std::function<std::shared_ptr<platform::speech::SpeechRecognizer>(const std::string& locale)> makeRecognizer;
        std::shared_ptr<platform::speech::SpeechAuthorization> speechAuthorization;
        std::shared_ptr<platform::audio::RecordPermission> recordPermission;
        std::shared_ptr<platform::speech::AudioSession> audioSession;
        std::function<std::unique_ptr<platform::audio::AudioEngine>()> makeEngine;
    };

    // Creates the recogniser for "ja-JP" through the services.
    static std::shared_ptr<JapaneseSpeechRecognizer> create(Services services);
    ~JapaneseSpeechRecognizer();
    JapaneseSpeechRecognizer(const JapaneseSpeechRecognizer&) = delete;
    JapaneseSpeechRecognizer& operator=(const JapaneseSpeechRecognizer&) = delete;

    // --- Published state -----------------------------------------------------------------------
    const std::string& transcript() const { return transcript_; }
    bool isRecording() const { return isRecording_; }
    double peakLevel() const { return peakLevel_; }
    double level() const { return level_; }
    const std::optional<std::string>& errorMessage() const { return errorMessage_; }
    // A start() is waiting (for the permission prompts or the engine); further starts do nothing.
    bool isStarting() const { return starting_; }

    // --- Operations --------------------------------------------------------------------------
    // True when both speech recognition and the microphone may be used, asking where nobody has
    // answered yet; refused speech never asks for the microphone.
    static runtime::Task<bool> requestPermissions(Services services);
    // Starts a take, or sets errorMessage and returns. Holds the recogniser weakly while it waits.
    runtime::Task<void> start();
    // Ends the audio of the running take and finishes it at once (a start still pending gives up).
    void stop();

    // The level of one buffer: the root mean square of channel 0, in single precision; none for a
    // buffer without float data or frames, or with a sample (or a square sum) that is not finite.
    static std::optional<double> levelOf(const platform::audio::AudioPCMBuffer& buffer);

private:
    explicit JapaneseSpeechRecognizer(Services services);
    static runtime::Task<void> startTake(std::weak_ptr<JapaneseSpeechRecognizer> weak);
    // The steps of a start: the take's number (none when a take is under way or there is no
    // recogniser), a start given up with its message, the capture routed to the recogniser (the
    // recognition task), and the engine's answer taken.
    std::optional<std::uint64_t> beginTake();
    void refuseStart(const char* message);
    static std::shared_ptr<platform::speech::SpeechRecognitionTask> listen(
        platform::speech::SpeechRecognizer& recognizer, platform::audio::AudioEngine& engine,
        platform::audio::AudioInputNode& input,
        const std::shared_ptr<platform::speech::SpeechAudioBufferRecognitionRequest>& request,
        const std::weak_ptr<JapaneseSpeechRecognizer>& weak, std::uint64_t take);
    void engineStarted(std::unique_ptr<platform::audio::AudioEngine> engine,
                       std::shared_ptr<platform::speech::SpeechAudioBufferRecognitionRequest> request,
                       const Expected<void>& started);
    void setLevel(double value);
    void received(std::uint64_t take, std::optional<platform::speech::SpeechRecognitionResult> result,
                  std::optional<Error> error);
    void inputEnded(std::uint64_t take);
    void finishTake();
    void cleanup();

    // Constant after construction.
    Services services_;
    std::shared_ptr<platform::speech::SpeechRecognizer> recognizer_;

    // Main actor only.
    std::string transcript_;
    bool isRecording_ = false;
    double peakLevel_ = 0;
    double level_ = 0;
    std::optional<std::string> errorMessage_;
    bool starting_ = false;
    std::uint64_t takes_ = 0;     // takes begun so far
    std::uint64_t liveTake_ = 0;  // the number of the take starting or running; 0 when none
    std::shared_ptr<platform::speech::SpeechRecognitionTask> task_;
    std::shared_ptr<platform::speech::SpeechAudioBufferRecognitionRequest> request_;
    std::unique_ptr<platform::audio::AudioEngine> engine_;
};

}  // namespace velmarin
