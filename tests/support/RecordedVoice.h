#pragma once
// recordedVoice(): the Japanese voice a screen speaks with in tests, over a synthesiser that records
// what it was asked to say. The voice owns the synthesiser: the pointer stays valid while the voice lives.
// Main actor only, as the voice is.

#include <memory>
#include <utility>

#include "system/speech/AudioSession.h"
#include "system/speech/RecordingSpeechSynthesizer.h"
#include "tts/JapaneseTTS.h"

namespace velmarin::testing {

inline std::pair<platform::speech::RecordingSpeechSynthesizer*, std::shared_ptr<JapaneseTTS>> recordedVoice() {
    auto owned = std::make_unique<platform::speech::RecordingSpeechSynthesizer>();
    auto* synthesizer = owned.get();
    return {synthesizer, std::make_shared<JapaneseTTS>(std::move(owned), std::make_shared<platform::speech::RecordingAudioSession>())};
}

}  // namespace velmarin::testing
