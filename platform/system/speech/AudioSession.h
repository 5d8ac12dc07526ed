#pragma once
// AudioSession: the process's audio session as the speech synthesiser sets it up: a category, a mode
// and options in one call, then activation. Linux mixes every stream without a session, so the system
// session accepts each setting and does nothing; RecordingAudioSession keeps the calls for tests and
// can be told to fail them.
// Thread safety: the system session from any thread; the recording one from one thread at a time.

#include <memory>
#include <vector>

#include "system/Error.h"

namespace velmarin::platform::speech {

enum class AudioCategory { playback };
enum class AudioMode { spokenAudio };
enum class AudioOption : unsigned { none = 0, duckOthers = 2 };

class AudioSession {
public:
    virtual ~AudioSession() = default;
    virtual Expected<void> setCategory(AudioCategory category, AudioMode mode, AudioOption options) = 0;
    virtual Expected<void> setActive(bool active) = 0;

    static std::shared_ptr<AudioSession> system();
};

class RecordingAudioSession final : public AudioSession {
public:
    struct CategoryCall {
        AudioCategory category;
        AudioMode mode;
        AudioOption options;
    };

    Expected<void> setCategory(AudioCategory category, AudioMode mode, AudioOption options) override;
    Expected<void> setActive(bool active) override;

    bool failEveryCall = false;
    std::vector<CategoryCall> categoryCalls;
    std::vector<bool> activeCalls;
};

}  // namespace velmarin::platform::speech
