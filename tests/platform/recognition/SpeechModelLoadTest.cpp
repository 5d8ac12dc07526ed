// A model's load runs on a thread nobody joins, in the engine like a decoding: the program's end waits
// for it too.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "TempFolder.h"
#include "TinyWhisperModel.h"
#include "recognition/SpeechModelLoad.h"
#include "system/Log.h"
#include "system/speech/SpeechWorkers.h"

using namespace velmarin;
using namespace velmarin::platform;
using namespace std::chrono_literals;

TEST(SpeechModelLoad, TheProgramsEndWaitsForALoadUnderWay) {
    velmarin::testing::TempFolder folder;
    velmarin::testing::writeTinyWhisperModel(folder / "model.bin");
    // The load's log lines (the engine's own among them) reach the sink on its thread: the first holds it there.
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false, released = false;
    const auto caller = std::this_thread::get_id();
    Log::setSink([&](LogLevel, std::string_view, std::string_view) {
        if (std::this_thread::get_id() == caller) return;
        std::unique_lock lock(mutex);
        held = true;
        changed.notify_all();
        changed.wait(lock, [&] { return released; });
    });
    const auto load = recognition::SpeechModelLoad::of(folder / "model.bin");
    bool wasHeld = false;
    {
        std::unique_lock lock(mutex);
        wasHeld = changed.wait_for(lock, 30s, [&] { return held; });
    }
    EXPECT_TRUE(wasHeld) << "the load logged nothing";
    EXPECT_FALSE(speech::SpeechWorkers::awaitAll(50ms)) << "the end did not wait for the load under way";

    {
        std::lock_guard lock(mutex);
        released = true;
    }
    changed.notify_all();
    EXPECT_TRUE(speech::SpeechWorkers::awaitAll(30s));
    Log::setSink({});
    const std::atomic<bool> stop = false;
    EXPECT_NE(load->wait(stop), nullptr) << "the load held in its log line went on to its model";
}
