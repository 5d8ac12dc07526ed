#pragma once
// GameFixture: the games' models and screens over the AppModelFixture's model on the local study
// server, with a seeded random source, a recording voice and the in-memory defaults store, on the
// manual clock.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ShellFixture.h"
#include "games/GameFeedback.h"
#include "games/GameRandom.h"
#include "system/speech/AudioSession.h"
#include "system/speech/RecordingSpeechSynthesizer.h"
#include "tts/JapaneseTTS.h"

namespace velmarin::testing {

class GameFixture : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        auto owned = std::make_unique<platform::speech::RecordingSpeechSynthesizer>();
        synthesizer = owned.get();
        voice = std::make_shared<JapaneseTTS>(std::move(owned), std::make_shared<platform::speech::RecordingAudioSession>());
    }

    static GameRandom random(std::uint64_t seed = 7) { return GameRandom::seeded(seed); }
    GameVoice gameVoice() const { return GameVoice(voice.get()); }
    // The screen in an inspector with the voice and the defaults store in its environment.
    template <class Screen>
    std::unique_ptr<ui::Inspector> showGame(Screen screen = {}) {
        auto inspector = show(std::move(screen));
        inspector->put(voice);
        inspector->put(defaults);
        return inspector;
    }
    // Runs one of a model's tasks to its end, serving the loop (replies arrive from the pool).
    void run(runtime::Task<void> task) {
        bool done = false;
        runtime::spawn([](runtime::Task<void> inner, bool& flag) -> runtime::Task<void> {
            co_await inner;
            flag = true;
        }(std::move(task), done));
        serveUntil([&] { return done; });
    }
    std::vector<std::string> spoken() const {
        std::vector<std::string> texts;
        for (const auto& utterance : synthesizer->spoken()) texts.push_back(utterance.text);
        return texts;
    }

    platform::speech::RecordingSpeechSynthesizer* synthesizer = nullptr;
    std::shared_ptr<JapaneseTTS> voice;
};

}  // namespace velmarin::testing
