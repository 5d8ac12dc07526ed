#pragma once
// GameModelFixture: a game's model over the AppModelFixture's model on the local study server, with a
// seeded random source and a recording voice, on the manual clock.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AppModelFixture.h"
#include "GameTestSupport.h"
#include "games/GameFeedback.h"
#include "games/GameRandom.h"

namespace velmarin::testing {

class GameModelFixture : public AppModelFixture {
protected:
    void SetUp() override {
        startServer();
        makeModel();
    }

    static GameRandom random(std::uint64_t seed = 7) { return GameRandom::seeded(seed); }
    GameVoice gameVoice() const { return GameVoice(voice.tts.get()); }
    std::vector<std::string> spoken() const { return voice.said(); }

    // Serves the loop (replies arrive from the pool) until `done` holds.
    void serveUntil(const std::function<bool()>& done) { ASSERT_TRUE(runtime.runUntil(done)); }
    // Runs one of a model's tasks to its end, serving the loop.
    void run(runtime::Task<void> task) {
        bool done = false;
        runtime::spawn([](runtime::Task<void> inner, bool& flag) -> runtime::Task<void> {
            co_await inner;
            flag = true;
        }(std::move(task), done));
        serveUntil([&] { return done; });
    }
    std::size_t requestCount(const std::string& path) const { return requestsTo(path).size(); }

    RecordedVoice voice;
};

}  // namespace velmarin::testing
