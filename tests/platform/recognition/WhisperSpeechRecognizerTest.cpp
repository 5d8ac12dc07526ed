#include <gtest/gtest.h>

#include <algorithm>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "SpokenJapanese.h"
#include "TempFolder.h"
#include "TestRuntime.h"
#include "TinyWhisperModel.h"
#include "pronunciation/JapaneseSpeechRecognizer.h"
#include "pronunciation/SpeechScorer.h"
#include "recognition/WhisperSpeechRecognizer.h"
#include "system/Log.h"
#include "system/audio/FakeAudioEngine.h"
#include "system/speech/ThreadedRecognitionTask.h"

using namespace velmarin;
using namespace velmarin::platform;
using recognition::SpeechModelLoad;
using recognition::WhisperSpeechRecognizer;
using speech::SpeechAudioBufferRecognitionRequest;
using speech::SpeechRecognitionResult;
using namespace std::chrono_literals;

namespace {

// What a task reported, waited for from the test's thread.
struct Heard {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<SpeechRecognitionResult> results;
    std::vector<Error> errors;

    speech::RecognitionHandler handler() {
        return [this](std::optional<SpeechRecognitionResult> result, std::optional<Error> error) {
            std::lock_guard lock(mutex);
            if (result) results.push_back(*result);
            if (error) errors.push_back(*error);
            changed.notify_all();
        };
    }
    bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout = 30s) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, timeout, done);
    }
    std::size_t count() {
        std::lock_guard lock(mutex);
        return results.size() + errors.size();
    }
};

// せんせい as espeak-ng says it, then silence up to `seconds`, cut into the page's 1024-frame buffers.
std::vector<audio::SharedAudioBuffer> spokenTake(double seconds) {
    auto spoken = velmarin::testing::speakJapanese("せんせい");
    EXPECT_TRUE(spoken) << (spoken ? "" : spoken.error().message);
    if (!spoken) return {};
    auto samples = spoken->samples;
    samples.resize(std::max(samples.size(), static_cast<std::size_t>(seconds * spoken->sampleRate)), 0.0f);
    std::vector<audio::SharedAudioBuffer> buffers;
    for (std::size_t at = 0; at < samples.size(); at += 1024) {
        const auto end = std::min(samples.size(), at + 1024);
        buffers.push_back(audio::AudioPCMBuffer::mono({samples.begin() + static_cast<long>(at), samples.begin() + static_cast<long>(end)}, spoken->sampleRate));
    }
    return buffers;
}

struct ModelFixture {
    velmarin::testing::TempFolder folder;
    std::filesystem::path file = folder / "ggml-tiny-test.bin";
    explicit ModelFixture(velmarin::testing::TinyWhisperOptions options = {}) { velmarin::testing::writeTinyWhisperModel(file, options); }
    std::shared_ptr<WhisperSpeechRecognizer> recognizer() {
        return std::make_shared<WhisperSpeechRecognizer>(SpeechModelLoad::of(file));
    }
};

}  // namespace

TEST(WhisperSpeechRecognizer, HearsSpokenJapaneseWithPartialResultsThenAFinalOne) {
    ModelFixture model;
    auto recognizer = model.recognizer();
    ASSERT_TRUE(recognizer->isAvailable());
    const auto buffers = spokenTake(2.5);
    ASSERT_FALSE(buffers.empty());
    auto request = std::make_shared<SpeechAudioBufferRecognitionRequest>();
    Heard heard;
    auto task = recognizer->recognitionTask(request, heard.handler());
    // The first half: a partial result while the take goes on.
    const std::size_t half = buffers.size() / 2;
    for (std::size_t i = 0; i < half; ++i) request->append(buffers[i]);
    ASSERT_TRUE(heard.waitFor([&] { return !heard.results.empty() || !heard.errors.empty(); }));
    {
        std::lock_guard lock(heard.mutex);
        ASSERT_TRUE(heard.errors.empty()) << heard.errors[0].message;
        EXPECT_EQ(heard.results[0].formattedString, "せんせい");
        EXPECT_FALSE(heard.results[0].isFinal);
    }
    for (std::size_t i = half; i < buffers.size(); ++i) request->append(buffers[i]);
    request->endAudio();
    ASSERT_TRUE(heard.waitFor([&] { return !heard.results.empty() && heard.results.back().isFinal; }));
    std::lock_guard lock(heard.mutex);
    EXPECT_EQ(heard.results.back().formattedString, "せんせい");
    EXPECT_TRUE(heard.errors.empty());
}

TEST(WhisperSpeechRecognizer, ReportsOnlyTheFinalResultWhenPartialsAreNotAsked) {
    ModelFixture model;
    auto request = std::make_shared<SpeechAudioBufferRecognitionRequest>();
    request->shouldReportPartialResults = false;
    Heard heard;
    auto task = model.recognizer()->recognitionTask(request, heard.handler());
    for (const auto& buffer : spokenTake(2.5)) request->append(buffer);
    request->endAudio();
    ASSERT_TRUE(heard.waitFor([&] { return !heard.results.empty() || !heard.errors.empty(); }));
    std::this_thread::sleep_for(50ms);
    std::lock_guard lock(heard.mutex);
    ASSERT_EQ(heard.results.size(), 1u);
    EXPECT_TRUE(heard.results[0].isFinal);
    EXPECT_EQ(heard.results[0].formattedString, "せんせい");
}

// The engine checks for a cancel after its encoder's pass and between its decoder's steps. A model that
// never stops speaking gives a decoding of seconds in many steps: its longest text at every one of the
// engine's temperatures. The cancelled take is timed beside a whole one decoded at the same time, so a
// load that comes and goes on the machine slows both alike.
TEST(WhisperSpeechRecognizer, CancellingStopsADecodingUnderWayPromptly) {
    ModelFixture model({.endless = true});
    auto recognizer = model.recognizer();
    const auto buffers = spokenTake(2.5);
    struct Take {
        std::shared_ptr<SpeechAudioBufferRecognitionRequest> request = std::make_shared<SpeechAudioBufferRecognitionRequest>();
        Heard heard;
        std::shared_ptr<speech::SpeechRecognitionTask> task;
        // How long the decoding goes on after `from`: until its thread ends.
        std::chrono::steady_clock::duration endsAfter(std::chrono::steady_clock::time_point from) {
            auto& threaded = dynamic_cast<speech::ThreadedRecognitionTask&>(*task);
            while (threaded.running() && std::chrono::steady_clock::now() - from < 120s) std::this_thread::sleep_for(5ms);
            return std::chrono::steady_clock::now() - from;
        }
    };
    const auto begin = [&](Take& take) {
        take.request->shouldReportPartialResults = false;
        take.task = recognizer->recognitionTask(take.request, take.heard.handler());
        for (const auto& buffer : buffers) take.request->append(buffer);
        take.request->endAudio();
    };

    Take whole, cancelled;
    begin(whole);
    begin(cancelled);
    // The tiny model loads in milliseconds; its endless decoding takes seconds.
    std::this_thread::sleep_for(500ms);
    ASSERT_EQ(whole.heard.count(), 0u) << "the decoding ended before the cancel, so the test shows nothing";
    const auto cancelling = std::chrono::steady_clock::now();
    cancelled.task->cancel();
    EXPECT_LT(std::chrono::steady_clock::now() - cancelling, 100ms) << "cancel() leaves the decoding to stop by itself";
    const auto stopped = cancelled.endsAfter(cancelling);
    // A cancel the engine did not heed would end with the whole one; heeded, the whole one is still
    // decoding for as long again.
    const auto ms = [](auto span) { return std::chrono::duration_cast<std::chrono::milliseconds>(span).count(); };
    EXPECT_FALSE(whole.heard.waitFor([&] { return whole.heard.results.size() + whole.heard.errors.size() > 0; },
                                     std::chrono::duration_cast<std::chrono::milliseconds>(stopped)))
        << "the cancelled take stopped after " << ms(stopped) << " ms, and the whole one ended meanwhile";
    EXPECT_EQ(cancelled.heard.count(), 0u) << "nothing is reported once cancelled";
    whole.task->cancel();
    EXPECT_LT(whole.endsAfter(std::chrono::steady_clock::now()), 60s);
}

TEST(WhisperSpeechRecognizer, ADamagedEnglishOnlyOr32BitModelIsRefusedWithItsMessageAndALogLine) {
    velmarin::testing::TempFolder folder;
    velmarin::testing::writeTinyWhisperModel(folder / "whole.bin");
    std::filesystem::copy_file(folder / "whole.bin", folder / "cut.bin");
    std::filesystem::resize_file(folder / "cut.bin", std::filesystem::file_size(folder / "whole.bin") / 2);
    velmarin::testing::writeTinyWhisperModel(folder / "english.bin", {.vocabulary = 51864});
    velmarin::testing::writeTinyWhisperModel(folder / "f32.bin", {.ftype = 0});
    std::vector<std::string> lines;
    Log::setSink([&](LogLevel level, std::string_view category, std::string_view message) {
        if (level == LogLevel::error && category == "speech") lines.emplace_back(message);
    });
    for (const auto& [file, message] : {std::pair{"cut.bin", WhisperSpeechRecognizer::kDamagedMessage},
                                        std::pair{"english.bin", WhisperSpeechRecognizer::kEnglishOnlyMessage},
                                        std::pair{"f32.bin", WhisperSpeechRecognizer::kDamagedMessage}}) {
        WhisperSpeechRecognizer recognizer(SpeechModelLoad::of(folder / file));
        EXPECT_FALSE(recognizer.isAvailable()) << file;
        EXPECT_EQ(recognizer.unavailableReason(), message) << file;
    }
    Log::setSink({});
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find("cut.bin"), std::string::npos) << lines[0];
    // The whole model beside them serves.
    EXPECT_TRUE(WhisperSpeechRecognizer(SpeechModelLoad::of(folder / "whole.bin")).isAvailable());
}

// The practice card's way: the page's microphone (a fake engine fed espeak-ng's speech), the take's
// partial result as the transcript when the learner stops, and the score of that transcript.
TEST(WhisperSpeechRecognizer, ATakeFromTheMicrophoneToItsScore) {
    ModelFixture model;
    velmarin::testing::TestRuntime runtime;
    auto engines = std::make_shared<audio::FakeAudioEngine::Factory>();
    auto r = JapaneseSpeechRecognizer::create({
        .makeRecognizer = [&](const std::string& locale) -> std::shared_ptr<speech::SpeechRecognizer> {
            return locale == JapaneseSpeechRecognizer::kLocale ? model.recognizer() : nullptr;
        },
        .speechAuthorization = std::make_shared<speech::RecordingSpeechAuthorization>(),
        .recordPermission = std::make_shared<audio::RecordingRecordPermission>(),
        .audioSession = std::make_shared<speech::RecordingAudioSession>(),
        .makeEngine = [engines] { return engines->make(); },
    });
    velmarin::testing::runTask(runtime, r->start());
    ASSERT_TRUE(r->isRecording());
    for (const auto& buffer : spokenTake(2.0)) ASSERT_TRUE(engines->latest()->feed(buffer));
    ASSERT_TRUE(runtime.runUntil([&] { return !r->transcript().empty(); }, 30s));
    r->stop();
    EXPECT_FALSE(r->isRecording());
    EXPECT_FALSE(r->errorMessage());
    const auto scored = SpeechScorer::evaluate("せんせい", r->transcript(), r->peakLevel());
    EXPECT_EQ(scored.transcript, "せんせい");
    EXPECT_EQ(scored, SpeechScorer::evaluate("せんせい", "せんせい", r->peakLevel())) << "scored as the word itself";
    EXPECT_GT(r->peakLevel(), 0.05);
}

// The engine failing on a take ("failed to encode", a decoding state it could not make) is the model's
// failure: from then on the recogniser is unavailable with its reason, and the practice card tells the
// learner the model could not be used rather than that nothing was heard.
TEST(WhisperSpeechRecognizer, AModelTheEngineFailedOnIsToldAsUnusable) {
    ModelFixture model;
    auto load = SpeechModelLoad::of(model.file);
    const std::atomic<bool> waiting{false};
    ASSERT_TRUE(load->wait(waiting)) << "the model did not load";
    auto recognizer = std::make_shared<WhisperSpeechRecognizer>(load);
    ASSERT_TRUE(recognizer->isAvailable());
    load->failedOnATake("whisper_full_with_state: failed to encode");
    EXPECT_FALSE(recognizer->isAvailable());
    EXPECT_EQ(recognizer->unavailableReason(), WhisperSpeechRecognizer::kUnusableMessage);
    load->failedOnATake("a later failure");
    EXPECT_EQ(load->failure()->detail, "whisper_full_with_state: failed to encode") << "the first failure is kept";

    velmarin::testing::TestRuntime runtime;
    auto card = JapaneseSpeechRecognizer::create({
        .makeRecognizer = [&](const std::string&) -> std::shared_ptr<speech::SpeechRecognizer> { return recognizer; },
        .speechAuthorization = std::make_shared<speech::RecordingSpeechAuthorization>(),
        .recordPermission = std::make_shared<audio::RecordingRecordPermission>(),
        .audioSession = std::make_shared<speech::RecordingAudioSession>(),
        .makeEngine = [] { return std::make_unique<audio::FakeAudioEngine>(); },
    });
    velmarin::testing::runTask(runtime, card->start());
    EXPECT_FALSE(card->isRecording());
    EXPECT_EQ(card->errorMessage(), std::string(WhisperSpeechRecognizer::kUnusableMessage));
}
