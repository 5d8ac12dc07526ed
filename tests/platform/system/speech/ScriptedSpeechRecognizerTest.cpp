// The scripted stand-in for a Japanese recogniser: its script, and what it reports as the audio comes.
#include "system/speech/ScriptedSpeechRecognizer.h"

#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>

#include <gtest/gtest.h>

#include "TempFolder.h"
#include "system/audio/FakeAudioEngine.h"

using namespace velmarin;
using namespace velmarin::platform::speech;
using velmarin::platform::audio::FakeAudioEngine;

namespace {
// What a task reported, from its thread.
struct Reports {
    std::mutex mutex;
    std::condition_variable changed;
    // Appended under mutex by the task's thread; each line carries its kind as a prefix.
    std::vector<std::string> lines;  // "partial:…", "final:…", "error:…"

    // A callback may carry a result, an error or both; each becomes its own line, and waiters are
    // woken after every call.
    RecognitionHandler handler() {
        return [this](std::optional<SpeechRecognitionResult> result, std::optional<Error> error) {
            std::lock_guard lock(mutex);
            if (result) lines.push_back((result->isFinal ? "final:" : "partial:") + result->formattedString);
            if (error) lines.push_back("error:" + error->message);
            changed.notify_all();
        };
    }
    // Waits at most five seconds and returns whatever arrived, so a missing report fails the
    // comparison instead of hanging the test.
    std::vector<std::string> waitFor(std::size_t count) {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, std::chrono::seconds(5), [&] { return lines.size() >= count; });
        return lines;
    }
};

// A parse failure is recorded with its message and an empty script is returned so the test can go
// on.
SpeechScript script(const char* json) {
    auto parsed = SpeechScript::parse(json);
    EXPECT_TRUE(parsed) << (parsed ? "" : parsed.error().message);
    return parsed ? *parsed : SpeechScript{};
}
}  // namespace

TEST(SpeechScript, RefusesWhatIsNotAScript) {
    // Empty text, a top-level array, steps not an array, a step that is not an object, a step with
    // only a time, a step with both partial and final, a negative time, a time as a string, and a
    // non-string partial.
    const char* bad[] = {
        "", "[]", R"({"steps":{}})", R"({"steps":[1]})", R"({"steps":[{"after":1}]})",
        R"({"steps":[{"partial":"a","final":"b"}]})", R"({"steps":[{"after":-1,"partial":"a"}]})",
        R"({"steps":[{"after":"1","partial":"a"}]})", R"({"steps":[{"partial":3}]})",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(SpeechScript::parse(text));
    }
    // An empty step list is a valid script.
    EXPECT_TRUE(SpeechScript::parse(R"({"steps":[]})"));
}

TEST(ScriptedSpeechRecognizer, ReportsEachStepOnceItsAudioHasArrived) {
    // "after" counts audio time from the start, in seconds. By the fifth buffer (about 107 ms) the
    // 0.1 step is due too, but the final at 0.06 has already ended the task, so "never" is not
    // reported.
    ScriptedSpeechRecognizer recognizer(script(
        R"({"steps":[{"after":0.03,"partial":"せん"},{"after":0.06,"partial":"せんせい"},{"after":0.06,"final":"先生"},{"after":0.1,"partial":"never"}]})"));
    auto request = std::make_shared<SpeechAudioBufferRecognitionRequest>();
    Reports reports;
    auto task = recognizer.recognitionTask(request, reports.handler());
    request->append(FakeAudioEngine::silence(1024));  // 21 ms: nothing due yet
    request->append(FakeAudioEngine::silence(1024));
    // Two buffers, about 43 ms, pass 0.03 but not 0.06, so only the first partial is due.
    EXPECT_EQ(reports.waitFor(1), std::vector<std::string>{"partial:せん"});
    request->append(FakeAudioEngine::silence(1024));
    request->append(FakeAudioEngine::silence(1024));
    request->append(FakeAudioEngine::silence(1024));
    EXPECT_EQ(reports.waitFor(3), (std::vector<std::string>{"partial:せん", "partial:せんせい", "final:先生"}));
    request->endAudio();
    task->cancel();
    // Still three lines after more calls: nothing follows the final result.
    EXPECT_EQ(reports.lines.size(), 3u) << "a final result ends the task";
}

// Untimed steps fire only at endAudio; with partial results off, the partial is skipped and the
// final still arrives.
TEST(ScriptedSpeechRecognizer, StepsWithoutATimeWaitForTheEndOfTheAudio) {
    ScriptedSpeechRecognizer recognizer(script(R"({"steps":[{"partial":"a"},{"final":"おわり"}]})"));
    for (const bool partials : {true, false}) {
        SCOPED_TRACE(partials ? "partials asked for" : "partials not asked for");
        auto request = std::make_shared<SpeechAudioBufferRecognitionRequest>();
        request->shouldReportPartialResults = partials;
        Reports reports;
        auto task = recognizer.recognitionTask(request, reports.handler());
        // A second of audio does not release untimed steps; only endAudio does.
        request->append(FakeAudioEngine::silence(48'000));
        request->endAudio();
        const auto expected = partials ? std::vector<std::string>{"partial:a", "final:おわり"} : std::vector<std::string>{"final:おわり"};
        EXPECT_EQ(reports.waitFor(expected.size()), expected);
        task->cancel();
    }
}

TEST(ScriptedSpeechRecognizer, ACancelledTaskReportsNothingMore) {
    ScriptedSpeechRecognizer recognizer(script(R"({"steps":[{"after":0.01,"partial":"x"},{"error":"no speech"}]})"));
    auto request = std::make_shared<SpeechAudioBufferRecognitionRequest>();
    Reports reports;
    auto task = recognizer.recognitionTask(request, reports.handler());
    // Cancelled before any audio, so neither the 10 ms partial nor the error step may be reported.
    task->cancel();
    request->append(FakeAudioEngine::constant(0.5f));
    request->endAudio();
    // Destroying the task before checking shows that no report was left in flight.
    task.reset();
    EXPECT_TRUE(reports.lines.empty());
}

TEST(SpeechRecognizer, JapaneseOnlyWhenAScriptIsNamed) {
    velmarin::testing::TempFolder folder;
    const auto path = folder.path() / "script.json";
    std::ofstream(path) << R"({"steps":[{"after":0.5,"partial":"せんせい"}]})";
    // The variable is saved here and restored at the end so other tests see the environment they
    // started with.
    const char* kept = std::getenv("VELMARIN_SPEECH_SCRIPT");
    const std::string restore = kept ? kept : "";
    unsetenv("VELMARIN_SPEECH_SCRIPT");
    EXPECT_FALSE(SpeechRecognizer::make("ja-JP")) << "Linux has no Japanese recogniser";
    // Without a script, authorization for Japanese is denied as well.
    EXPECT_EQ(SpeechAuthorization::system("ja-JP")->authorizationStatus(), SpeechAuthorizationStatus::denied);
    setenv("VELMARIN_SPEECH_SCRIPT", path.c_str(), 1);
    auto scripted = SpeechRecognizer::make("ja-JP");
    ASSERT_TRUE(scripted);
    EXPECT_TRUE(scripted->isAvailable());
    // A script makes only ja-JP available; other locales still get no recogniser.
    EXPECT_FALSE(SpeechRecognizer::make("en-US"));
    EXPECT_EQ(SpeechAuthorization::system("ja-JP")->authorizationStatus(), SpeechAuthorizationStatus::authorized);
    // The file is replaced by truncated JSON; make rereads it on each call and refuses it.
    std::ofstream(path) << "{";
    EXPECT_FALSE(SpeechRecognizer::make("ja-JP")) << "a broken script is no recogniser (and is logged)";
    if (kept) setenv("VELMARIN_SPEECH_SCRIPT", restore.c_str(), 1);
    else unsetenv("VELMARIN_SPEECH_SCRIPT");
}

TEST(SpeechAudioBufferRecognitionRequest, KeepsTheNewestWhenTheRecogniserFallsBehind) {
    SpeechAudioBufferRecognitionRequest request;
    // kMaxPending + 2 buffers of four samples, each filled with i / 1000, so every buffer shows
    // where it was in the order.
    for (std::size_t i = 0; i < SpeechAudioBufferRecognitionRequest::kMaxPending + 2; ++i)
        request.append(FakeAudioEngine::constant(static_cast<float>(i) / 1000, 4));
    request.endAudio();
    request.append(FakeAudioEngine::constant(9, 4));  // after the end: dropped
    // With stop false, next hands out buffers until the queue is empty after endAudio, then
    // returns nothing and the loop ends.
    std::atomic<bool> stop = false;
    std::size_t read = 0;
    float first = -1;
    while (auto buffer = request.next(stop)) {
        if (read++ == 0) first = buffer->floatChannelData[0][0];
    }
    EXPECT_EQ(read, SpeechAudioBufferRecognitionRequest::kMaxPending);
    // The two oldest buffers (0 and 1/1000) were dropped to keep the newest, so the first one read
    // holds 2/1000.
    EXPECT_FLOAT_EQ(first, 2.0f / 1000);
}
