#pragma once
// AudioSession: the process's audio session as speech output and the recogniser's capture set it up: a
// category, a mode and options in one call, activation (with its option), and whether an audio input
// is there to record from. Linux mixes every stream without a session, so the system session accepts
// each setting and does nothing, and knows of no input (the program's page session asks the page, see
// ui::PageMicrophone); RecordingAudioSession keeps the calls for tests and can be told to fail them.
// Thread safety: the system session from any thread; the recording one from one thread at a time.

#include <memory>
#include <vector>

#include "system/Error.h"

namespace velmarin::platform::speech {

enum class AudioCategory { playback, record };
enum class AudioMode { spokenAudio, measurement };
enum class AudioOption : unsigned { none = 0, duckOthers = 2 };
enum class AudioActivationOption : unsigned { none = 0, notifyOthersOnDeactivation = 1 };

class AudioSession {
public:
    virtual ~AudioSession() = default;
    virtual Expected<void> setCategory(AudioCategory category, AudioMode mode, AudioOption options) = 0;
    virtual Expected<void> setActive(bool active, AudioActivationOption options) = 0;
    Expected<void> setActive(bool active) { return setActive(active, AudioActivationOption::none); }
    virtual bool isInputAvailable() const = 0;

    static std::shared_ptr<AudioSession> system();
};

class RecordingAudioSession final : public AudioSession {
public:
    struct CategoryCall {
        AudioCategory category;
        AudioMode mode;
        AudioOption options;
    };
    struct ActiveCall {
        bool active;
        AudioActivationOption options;
    };

    using AudioSession::setActive;
    Expected<void> setCategory(AudioCategory category, AudioMode mode, AudioOption options) override;
    Expected<void> setActive(bool active, AudioActivationOption options) override;
    bool isInputAvailable() const override { return inputAvailable; }

    bool failEveryCall = false;
    bool inputAvailable = true;
    std::vector<CategoryCall> categoryCalls;
    std::vector<bool> activeCalls;
    std::vector<ActiveCall> activeOptions;  // the same calls with their options
};

}  // namespace velmarin::platform::speech
