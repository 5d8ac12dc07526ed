/*
 * Gives Linux a system audio session that accepts every setting without effect and reports no
 * input, and a session for tests that logs each call and can refuse it.
 */
#include "system/speech/AudioSession.h"

namespace velmarin::platform::speech {

namespace {
class LinuxAudioSession final : public AudioSession {
public:
    using AudioSession::setActive;
    Expected<void> setCategory(AudioCategory, AudioMode, AudioOption) override { return {}; }
    Expected<void> setActive(bool, AudioActivationOption) override { return {}; }
    bool isInputAvailable() const override { return false; }
};
}  // namespace

std::shared_ptr<AudioSession> AudioSession::system() {
    // Created on the first call and shared by every caller after it.
    static const auto session = std::make_shared<LinuxAudioSession>();
    return session;
}

Expected<void> RecordingAudioSession::setCategory(AudioCategory category, AudioMode mode, AudioOption options) {
    // The call is logged before the failure check, so refused calls appear too.
    categoryCalls.push_back({category, mode, options});
    if (failEveryCall) return fail("audio", "the audio session refused the category");
    return {};
}

Expected<void> RecordingAudioSession::setActive(bool active, AudioActivationOption options) {
    activeCalls.push_back(active);
    activeOptions.push_back({active, options});
    if (failEveryCall) return fail("audio", "the audio session refused to activate");
    return {};
}

}  // namespace velmarin::platform::speech
