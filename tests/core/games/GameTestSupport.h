#pragma once
// What the games' tests share: a Japanese voice that records what it was asked to say, and the
// draws that make a deal predictable.

#include <memory>
#include <string>
#include <vector>

#include "games/GameRandom.h"
#include "system/speech/AudioSession.h"
#include "system/speech/RecordingSpeechSynthesizer.h"
#include "tts/JapaneseTTS.h"

namespace velmarin::testing {

struct RecordedVoice {
    platform::speech::RecordingSpeechSynthesizer* synthesizer = nullptr;
    std::unique_ptr<JapaneseTTS> tts;

    RecordedVoice() {
        auto owned = std::make_unique<platform::speech::RecordingSpeechSynthesizer>();
        synthesizer = owned.get();
        tts = std::make_unique<JapaneseTTS>(std::move(owned), std::make_shared<platform::speech::RecordingAudioSession>());
    }
    std::vector<std::string> said() const {
        std::vector<std::string> texts;
        for (const auto& utterance : synthesizer->spoken()) texts.push_back(utterance.text);
        return texts;
    }
};

// Every draw answers 0: a shuffle of n moves the first item to the back (1, 2, …, n−1, 0), and every
// choice takes the first candidate.
inline GameRandom zeroDraws() { return GameRandom([] { return std::uint64_t{0}; }); }

}  // namespace velmarin::testing
