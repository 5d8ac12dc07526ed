/*
 * Exercises JapaneseSpeechRecognizer against test doubles: a manually driven or scripted
 * recogniser, recording speech, microphone and session doubles, and a fake audio engine factory.
 * RecognizerFixture wires these into Services, and make() keeps the created object so a test can
 * free it by resetting that pointer. A test calls start(), then pushes audio through feed() and
 * recogniser callbacks through hear(). Both run the runtime until idle, because the engine's
 * levels and the recogniser's results arrive as posted work. The test then checks the recogniser's
 * state, the session calls, and how the engine and task were torn down.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

#include "TestRuntime.h"
#include "pronunciation/JapaneseSpeechRecognizer.h"
#include "runtime/Reply.h"
#include "system/audio/FakeAudioEngine.h"
#include "system/speech/ScriptedSpeechRecognizer.h"

using namespace velmarin;
using namespace velmarin::platform;
using audio::FakeAudioEngine;
using audio::RecordPermissionStatus;
using speech::SpeechAuthorizationStatus;
using speech::SpeechRecognitionResult;
using velmarin::testing::runTask;

namespace {
// A recogniser whose results the test hands over, from a thread of their own as a platform's would.
class ManualRecognizer final : public speech::SpeechRecognizer {
public:
    // Only records the cancel, so a test can check that stop, a finished take or freeing the
    // recogniser cancels that take's recognition task.
    struct Task final : speech::SpeechRecognitionTask {
        void cancel() override { cancelled = true; }
        bool cancelled = false;
    };
    // available and reason back isAvailable and unavailableReason, and a test may change them
    // mid-take to make the model look broken.
    bool available = true;
    std::optional<std::string> reason;
    // The three vectors grow together, one entry per recognitionTask call. Index 0 is therefore
    // the first start's take and index 1 the second's, which is how late callbacks are aimed at an
    // ended take.
    std::vector<speech::RecognitionHandler> handlers;
    std::vector<std::shared_ptr<Task>> tasks;
    std::vector<std::shared_ptr<speech::SpeechAudioBufferRecognitionRequest>> requests;

    bool isAvailable() const override { return available; }
    std::optional<std::string> unavailableReason() const override { return reason; }
    // Starts no recognition: it stores the request and handler and returns the same task it keeps,
    // so the task's cancelled flag stays visible to the test.
    std::shared_ptr<speech::SpeechRecognitionTask> recognitionTask(
        std::shared_ptr<speech::SpeechAudioBufferRecognitionRequest> request, speech::RecognitionHandler handler) override {
        requests.push_back(std::move(request));
        handlers.push_back(std::move(handler));
        tasks.push_back(std::make_shared<Task>());
        return tasks.back();
    }
    // Calls the handler of take `index` (0 first) on another thread.
    void deliver(std::size_t index, std::optional<SpeechRecognitionResult> result, std::optional<Error> error) {
        // The thread captures by reference and is joined before deliver returns, so result and
        // error outlive the call. The handler runs off the test thread, and hear() then runs the
        // runtime so whatever the handler posts takes effect.
        std::thread([&, index] { handlers.at(index)(result, error); }).join();
    }
};

// A microphone whose question is answered only when the test says.
class PromptedPermission final : public audio::RecordPermission {
public:
    // Always reports undetermined, so every start has to go through requestRecordPermission.
    RecordPermissionStatus recordPermission() const override { return RecordPermissionStatus::undetermined; }
    // Suspends on answer until the test calls answer.set. requests counts the calls, which lets a
    // test show that a second start made while the prompt is open asks nothing.
    runtime::Task<bool> requestRecordPermission() override {
        ++requests;
        const bool granted = co_await answer;
        co_return granted;
    }
    runtime::Reply<bool> answer;
    int requests = 0;
};

// Every double starts out permissive, with authorised speech, granted microphone and available
// input. A failure case changes one field before make(), because services() copies the pointers at
// that moment.
struct RecognizerFixture {
    velmarin::testing::TestRuntime runtime;
    std::shared_ptr<speech::SpeechRecognizer> recognizer;
    std::shared_ptr<speech::RecordingSpeechAuthorization> speech = std::make_shared<speech::RecordingSpeechAuthorization>();
    // Typed as the base class so a test can install PromptedPermission. Cases that set status cast
    // back to RecordingRecordPermission, which holds only while the default is in place.
    std::shared_ptr<audio::RecordPermission> microphone = std::make_shared<audio::RecordingRecordPermission>();
    std::shared_ptr<speech::RecordingAudioSession> session = std::make_shared<speech::RecordingAudioSession>();
    std::shared_ptr<FakeAudioEngine::Factory> engines = std::make_shared<FakeAudioEngine::Factory>();
    // Owns the object made by make(); resetting it is how a test frees the recogniser while posted
    // work may still be pending.
    std::shared_ptr<JapaneseSpeechRecognizer> recognizerObject;

    explicit RecognizerFixture(std::shared_ptr<speech::SpeechRecognizer> r = std::make_shared<ManualRecognizer>()) : recognizer(std::move(r)) {}

    // The lambdas capture copies of recognizer and engines, so setting recognizer to nullptr has
    // effect only before this call. makeRecognizer returns the recogniser only for "ja-JP" and
    // nullptr for any other locale.
    JapaneseSpeechRecognizer::Services services() {
        return {
            .makeRecognizer = [r = recognizer](const std::string& locale) { return locale == "ja-JP" ? r : nullptr; },
            .speechAuthorization = speech,
            .recordPermission = microphone,
            .audioSession = session,
            .makeEngine = [e = engines] { return e->make(); },
        };
    }
    // Replaces any earlier object, and the returned reference is valid only until recognizerObject
    // is reset or make runs again.
    JapaneseSpeechRecognizer& make() {
        recognizerObject = JapaneseSpeechRecognizer::create(services());
        return *recognizerObject;
    }
    // The static_cast is valid only when the fixture kept its default ManualRecognizer, not when a
    // ScriptedSpeechRecognizer was passed in.
    ManualRecognizer& manual() { return static_cast<ManualRecognizer&>(*recognizer); }
    // Feeds the running take's engine and lets the posted levels land.
    void feed(const audio::SharedAudioBuffer& buffer) {
        // feed on the fake engine returns false when no tap is installed, as after freeing. This
        // assert therefore fails both when no engine was made and when the take has already torn
        // its tap down.
        ASSERT_TRUE(engines->latest() && engines->latest()->feed(buffer)) << "no running engine with a tap";
        runtime.runUntilIdle();
    }
    // Hands take `take`'s recogniser a result or an error and lets what it posts land.
    void hear(std::size_t take, std::optional<SpeechRecognitionResult> result, std::optional<Error> error = std::nullopt) {
        manual().deliver(take, std::move(result), std::move(error));
        runtime.runUntilIdle();
    }
    // Each start records one activation with active true, so counting the false entries gives the
    // number of times a take was finished.
    std::size_t deactivations() const {
        std::size_t count = 0;
        for (const auto& call : session->activeOptions) count += !call.active;
        return count;
    }
};

// A parse failure is recorded as a non-fatal failure with its message, and an empty script is
// returned so the test still runs and reports its own expectations.
speech::SpeechScript script(const char* json) {
    auto parsed = speech::SpeechScript::parse(json);
    EXPECT_TRUE(parsed) << (parsed ? "" : parsed.error().message);
    return parsed ? *parsed : speech::SpeechScript{};
}
}  // namespace

// One take's setup and teardown. The session gets one category call (record, measurement,
// duckOthers) and one activation, a 1024-frame tap goes on bus 0 of a prepared and running engine,
// and one request asks for partial results.
TEST(JapaneseSpeechRecognizer, StartSetsUpTheTakeInOrder) {
    RecognizerFixture f;
    auto& r = f.make();
    runTask(f.runtime, r.start());
    ASSERT_TRUE(r.isRecording());
    EXPECT_FALSE(r.isStarting());
    ASSERT_EQ(f.session->categoryCalls.size(), 1u);
    EXPECT_EQ(f.session->categoryCalls[0].category, speech::AudioCategory::record);
    EXPECT_EQ(f.session->categoryCalls[0].mode, speech::AudioMode::measurement);
    EXPECT_EQ(f.session->categoryCalls[0].options, speech::AudioOption::duckOthers);
    ASSERT_EQ(f.session->activeOptions.size(), 1u);
    EXPECT_TRUE(f.session->activeOptions[0].active);
    EXPECT_EQ(f.session->activeOptions[0].options, speech::AudioActivationOption::notifyOthersOnDeactivation);
    const auto engine = f.engines->latest();
    EXPECT_EQ(engine->tapBus, 0);
    EXPECT_EQ(engine->tapBufferSize, 1024u);
    EXPECT_TRUE(engine->prepared);
    EXPECT_TRUE(engine->running);
    ASSERT_EQ(f.manual().requests.size(), 1u);
    EXPECT_TRUE(f.manual().requests[0]->shouldReportPartialResults);

    // stop acts synchronously: the checks below run without letting the runtime run.
    r.stop();
    EXPECT_FALSE(r.isRecording());
    EXPECT_TRUE(engine->tapRemoved);
    EXPECT_TRUE(engine->stopped);
    EXPECT_TRUE(engine->dropped);
    EXPECT_TRUE(f.manual().tasks[0]->cancelled);
    EXPECT_TRUE(f.manual().requests[0]->audioEnded()) << "stop ends the request's audio";
    EXPECT_EQ(f.deactivations(), 1u);
    EXPECT_EQ(f.session->activeOptions.back().options, speech::AudioActivationOption::notifyOthersOnDeactivation);
}

// level() follows the root mean square of the most recent buffer, while peakLevel() keeps the
// highest level seen during the take.
TEST(JapaneseSpeechRecognizer, LevelIsTheLatestBufferAndPeakTheLoudest) {
    RecognizerFixture f;
    auto& r = f.make();
    runTask(f.runtime, r.start());
    f.feed(FakeAudioEngine::constant(0.5f));
    EXPECT_DOUBLE_EQ(r.level(), 0.5);
    f.feed(FakeAudioEngine::constant(0.1f));
    // A constant 0.1 has an RMS of exactly 0.1, but single-precision summation drifts, hence the
    // 1e-5 tolerance rather than an exact compare.
    EXPECT_NEAR(r.level(), 0.1, 1e-5) << "summed in single precision";
    EXPECT_DOUBLE_EQ(r.peakLevel(), 0.5);
    // A sine of amplitude a has an RMS of a/√2; the computation runs over channel 0 only.
    auto stereo = std::make_shared<audio::AudioPCMBuffer>(*FakeAudioEngine::tone(0.8f, 375));
    stereo->floatChannelData.push_back(std::vector<float>(1024, 1.0f));
    stereo->format.channelCount = 2;
    f.feed(stereo);
    EXPECT_NEAR(r.level(), 0.8 / std::sqrt(2.0), 1e-4);
    EXPECT_NEAR(r.peakLevel(), 0.8 / std::sqrt(2.0), 1e-4);

    r.stop();
    // Peak surviving stop while level drops to zero is the split the scorer relies on after a
    // take.
    EXPECT_EQ(r.level(), 0) << "the clean-up zeroes the level";
    EXPECT_NEAR(r.peakLevel(), 0.8 / std::sqrt(2.0), 1e-4) << "the peak stays for scoring";
}

TEST(JapaneseSpeechRecognizer, BuffersWithoutUsableSamplesReachTheRequestButNoLevel) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    auto noFloatData = std::make_shared<audio::AudioPCMBuffer>();
    noFloatData->frameLength = 1024;
    struct Case { const char* name; audio::SharedAudioBuffer buffer; };
    // In the last case, 3e38 squared is far past the float maximum of about 3.4e38, so the sum of
    // squares is infinite. Like NaN and infinity, it must leave the earlier 0.25 in place.
    const Case cases[] = {
        {"no float data", noFloatData},
        {"no frames", audio::AudioPCMBuffer::mono({})},
        {"a NaN sample", audio::AudioPCMBuffer::mono({0.9f, nan, 0.9f})},
        {"an infinite sample", audio::AudioPCMBuffer::mono({0.9f, -inf})},
        {"squares past the float range", audio::AudioPCMBuffer::mono(std::vector<float>(4, 3e38f))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecognizerFixture f;
        auto& r = f.make();
        runTask(f.runtime, r.start());
        // A known 0.25 goes in first, so any change to level or peak can only come from the
        // unusable buffer that follows.
        f.feed(FakeAudioEngine::constant(0.25f));
        f.feed(c.buffer);
        EXPECT_DOUBLE_EQ(r.level(), 0.25);
        EXPECT_DOUBLE_EQ(r.peakLevel(), 0.25);
        EXPECT_TRUE(std::isfinite(r.peakLevel()));
        auto& request = *f.manual().requests[0];
        // Ending the audio lets next() return the queued buffers without waiting for more. The
        // second buffer is the very pointer that was fed, so bad samples are still forwarded to
        // recognition.
        request.endAudio();
        std::atomic<bool> stop = false;
        EXPECT_TRUE(request.next(stop)) << "the first buffer";
        EXPECT_EQ(request.next(stop), c.buffer) << "appended all the same";
    }
}

// The script's times are audio time. The first buffer reaches about 21.3 ms, past 0.02, and the
// second about 42.7 ms, past 0.04, while the final at 9 s is never reached, so the take ends only
// through stop.
TEST(JapaneseSpeechRecognizer, PartialResultsFillTheTranscriptAndStopKeepsTheLast) {
    // 1024 frames at 48 kHz are 21.3 ms: the second partial is due after the second buffer.
    RecognizerFixture f(std::make_shared<speech::ScriptedSpeechRecognizer>(
        script(R"({"steps":[{"after":0.02,"partial":"せん"},{"after":0.04,"partial":"せんせい"},{"after":9,"final":"先生"}]})")));
    auto& r = f.make();
    runTask(f.runtime, r.start());
    f.feed(FakeAudioEngine::constant(0.3f));
    // The partial arrives as posted work, so the runtime runs until the transcript shows it.
    EXPECT_TRUE(f.runtime.runUntil([&] { return r.transcript() == "せん"; }));
    EXPECT_TRUE(r.isRecording());
    f.feed(FakeAudioEngine::constant(0.2f));
    EXPECT_TRUE(f.runtime.runUntil([&] { return r.transcript() == "せんせい"; }));
    r.stop();
    EXPECT_FALSE(r.isRecording());
    EXPECT_EQ(r.transcript(), "せんせい");
    EXPECT_FALSE(r.errorMessage());
    // The peak is the 0.3 buffer, not the later 0.2 one.
    EXPECT_NEAR(r.peakLevel(), 0.3, 1e-5);
}

// A final result ends the take with no stop call: the tap is removed and the level is zeroed, just
// as stop does.
TEST(JapaneseSpeechRecognizer, FinalResultFinishesTheTakeItself) {
    RecognizerFixture f(std::make_shared<speech::ScriptedSpeechRecognizer>(script(R"({"steps":[{"after":0.01,"final":"こんにちは"}]})")));
    auto& r = f.make();
    runTask(f.runtime, r.start());
    f.feed(FakeAudioEngine::constant(0.3f));
    EXPECT_TRUE(f.runtime.runUntil([&] { return !r.isRecording(); }));
    EXPECT_EQ(r.transcript(), "こんにちは");
    EXPECT_FALSE(r.errorMessage());
    EXPECT_TRUE(f.engines->latest()->tapRemoved);
    EXPECT_EQ(r.level(), 0);
}

// A callback carrying both a final result and an error counts as a success: the transcript is
// kept, no message is shown, and the session is deactivated once.
TEST(JapaneseSpeechRecognizer, FinalWithAnErrorFinishesOnce) {
    RecognizerFixture f;
    auto& r = f.make();
    runTask(f.runtime, r.start());
    f.hear(0, SpeechRecognitionResult{"せんせい", true}, Error{"recognition", "ended"});
    EXPECT_FALSE(r.isRecording());
    EXPECT_EQ(r.transcript(), "せんせい");
    EXPECT_FALSE(r.errorMessage());
    EXPECT_EQ(f.deactivations(), 1u);
    // The cancelled task's own late error finishes nothing a second time.
    f.hear(0, std::nullopt, Error{"recognition", "cancelled"});
    EXPECT_EQ(f.deactivations(), 1u);
    EXPECT_FALSE(r.errorMessage());
}

// Three ways a take can hear nothing: stopped by hand, ended by a recogniser error, or a final
// that is only whitespace. Each ends with kNoSpeechMessage, while the peak still records the one
// quiet 0.02 buffer that came before the silence.
TEST(JapaneseSpeechRecognizer, SilenceEndsWithTheNoSpeechMessage) {
    struct Case { const char* name; const char* script; bool stopByHand; };
    const Case cases[] = {
        {"stopped by the learner", R"({"steps":[]})", true},
        {"ended by the recogniser", R"({"steps":[{"after":0.08,"error":"no speech"}]})", false},
        {"only spaces heard", R"({"steps":[{"after":0.08,"final":" \t "}]})", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecognizerFixture f(std::make_shared<speech::ScriptedSpeechRecognizer>(script(c.script)));
        auto& r = f.make();
        runTask(f.runtime, r.start());
        f.feed(FakeAudioEngine::constant(0.02f));
        for (int i = 0; i < 3; ++i) f.feed(FakeAudioEngine::silence());
        if (c.stopByHand) r.stop();
        EXPECT_TRUE(f.runtime.runUntil([&] { return !r.isRecording(); }));
        EXPECT_EQ(r.errorMessage(), JapaneseSpeechRecognizer::kNoSpeechMessage);
        EXPECT_NEAR(r.peakLevel(), 0.02, 1e-5) << "the loudest buffer";
    }
}

// Each setup runs before make(), so services() sees the altered doubles. Whatever fails, the
// recogniser must end neither recording nor starting, and show the expected message.
TEST(JapaneseSpeechRecognizer, EachFailureLeavesItsMessageAndNoTake) {
    using Setup = std::function<void(RecognizerFixture&)>;
    struct Case { const char* name; Setup setup; const char* message; };
    const Case cases[] = {
        {"no recogniser for Japanese", [](RecognizerFixture& f) { f.recognizer = nullptr; }, JapaneseSpeechRecognizer::kUnavailableMessage},
        {"recogniser not available", [](RecognizerFixture& f) { f.manual().available = false; }, JapaneseSpeechRecognizer::kUnavailableMessage},
        {"recogniser not available and saying why", [](RecognizerFixture& f) {
             f.manual().available = false;
             // A reason from the recogniser takes the place of the generic unavailable message.
             f.manual().reason = "Tệp mô hình hỏng.";
         }, "Tệp mô hình hỏng."},
        {"speech denied", [](RecognizerFixture& f) { f.speech->status = SpeechAuthorizationStatus::denied; }, JapaneseSpeechRecognizer::kPermissionMessage},
        {"speech restricted", [](RecognizerFixture& f) { f.speech->status = SpeechAuthorizationStatus::restricted; }, JapaneseSpeechRecognizer::kPermissionMessage},
        {"speech refused when asked", [](RecognizerFixture& f) {
             f.speech->status = SpeechAuthorizationStatus::notDetermined;
             f.speech->answer = SpeechAuthorizationStatus::denied;
         }, JapaneseSpeechRecognizer::kPermissionMessage},
        {"microphone denied", [](RecognizerFixture& f) {
             static_cast<audio::RecordingRecordPermission&>(*f.microphone).status = RecordPermissionStatus::denied;
         }, JapaneseSpeechRecognizer::kPermissionMessage},
        {"microphone refused when asked", [](RecognizerFixture& f) {
             auto& mic = static_cast<audio::RecordingRecordPermission&>(*f.microphone);
             mic.status = RecordPermissionStatus::undetermined;
             mic.answer = false;
         }, JapaneseSpeechRecognizer::kPermissionMessage},
        {"no audio input", [](RecognizerFixture& f) { f.session->inputAvailable = false; }, JapaneseSpeechRecognizer::kNoInputMessage},
        {"engine does not start", [](RecognizerFixture& f) { f.engines->failStart = true; }, JapaneseSpeechRecognizer::kEngineMessage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecognizerFixture f;
        c.setup(f);
        auto& r = f.make();
        runTask(f.runtime, r.start());
        EXPECT_FALSE(r.isRecording());
        EXPECT_FALSE(r.isStarting());
        EXPECT_EQ(r.errorMessage(), c.message);
        // Failures found before the engine stage make no engine at all, so the engine checks apply
        // only when one exists.
        if (auto engine = f.engines->latest()) {
            EXPECT_FALSE(engine->hasTap()) << "a failed start keeps no tap";
            EXPECT_FALSE(engine->running);
        }
    }
}

// A recogniser whose model fails while a take runs ends the take with an error and says why, not that
// nothing was heard; an error from one that still serves keeps the no-speech sentence.
TEST(JapaneseSpeechRecognizer, AnErrorFromARecogniserThatBecameUnusableShowsItsReason) {
    // Both branches deliver the same error. Only the recogniser's availability at that moment
    // decides whether its reason or the no-speech message is shown.
    for (bool becameUnusable : {true, false}) {
        SCOPED_TRACE(becameUnusable ? "unusable" : "still usable");
        RecognizerFixture f;
        auto& r = f.make();
        runTask(f.runtime, r.start());
        ASSERT_TRUE(r.isRecording());
        f.manual().available = !becameUnusable;
        f.manual().reason = "Tệp mô hình hỏng.";
        f.hear(0, std::nullopt, Error{"recognition", "the model did not load"});
        EXPECT_FALSE(r.isRecording());
        EXPECT_EQ(r.errorMessage(), becameUnusable ? "Tệp mô hình hỏng." : JapaneseSpeechRecognizer::kNoSpeechMessage);
    }
}

// The second start fails at the input check, yet the transcript and peak from the first take are
// already gone, so clearing comes before any check.
TEST(JapaneseSpeechRecognizer, StartClearsTheLastTakeBeforeAnyCheck) {
    RecognizerFixture f;
    auto& r = f.make();
    runTask(f.runtime, r.start());
    f.feed(FakeAudioEngine::constant(0.4f));
    f.hear(0, SpeechRecognitionResult{"ねこ", false});
    r.stop();
    ASSERT_EQ(r.transcript(), "ねこ");
    // Changed only after the first take, so that only the second start fails.
    f.session->inputAvailable = false;
    runTask(f.runtime, r.start());
    EXPECT_EQ(r.transcript(), "");
    EXPECT_EQ(r.peakLevel(), 0);
    EXPECT_EQ(r.errorMessage(), JapaneseSpeechRecognizer::kNoInputMessage);
}

// requestPermissions is static and needs only Services. Going by the table, speech is asked only
// when notDetermined, and the microphone only when undetermined and only after speech has been
// allowed.
TEST(JapaneseSpeechRecognizer, PermissionsAskOnlyWhereNobodyAnswered) {
    struct Case {
        const char* name;
        SpeechAuthorizationStatus speech, speechAnswer;
        RecordPermissionStatus microphone;
        bool microphoneAnswer, allowed;
        std::size_t speechAsked, microphoneAsked;
    };
    using S = SpeechAuthorizationStatus;
    using M = RecordPermissionStatus;
    const Case cases[] = {
        {"both granted", S::authorized, S::authorized, M::granted, true, true, 0, 0},
        {"speech denied never asks the microphone", S::denied, S::authorized, M::undetermined, true, false, 0, 0},
        {"speech refused when asked never asks the microphone", S::notDetermined, S::denied, M::undetermined, true, false, 1, 0},
        {"both asked and granted", S::notDetermined, S::authorized, M::undetermined, true, true, 1, 1},
        {"microphone refused when asked", S::authorized, S::authorized, M::undetermined, false, false, 0, 1},
        {"microphone denied", S::authorized, S::authorized, M::denied, true, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecognizerFixture f;
        f.speech->status = c.speech;
        f.speech->answer = c.speechAnswer;
        // A fresh microphone double is installed before services() is called below, so the request
        // sees it.
        auto mic = std::make_shared<audio::RecordingRecordPermission>();
        mic->status = c.microphone;
        mic->answer = c.microphoneAnswer;
        f.microphone = mic;
        EXPECT_EQ(runTask(f.runtime, JapaneseSpeechRecognizer::requestPermissions(f.services())), c.allowed);
        EXPECT_EQ(f.speech->requests, c.speechAsked);
        EXPECT_EQ(mic->requests, c.microphoneAsked);
    }
}

// The engine's input ending finishes the take the way stop does: the last partial stays, the
// request's audio is ended, and the tap is removed.
TEST(JapaneseSpeechRecognizer, InputEndingFinishesTheTake) {
    RecognizerFixture f;
    auto& r = f.make();
    runTask(f.runtime, r.start());
    f.feed(FakeAudioEngine::constant(0.3f));
    f.hear(0, SpeechRecognitionResult{"せん", false});
    f.engines->latest()->endInput();  // the page went away, or its audio stopped coming
    f.runtime.runUntilIdle();
    EXPECT_FALSE(r.isRecording());
    EXPECT_EQ(r.transcript(), "せん");
    EXPECT_TRUE(f.manual().requests[0]->audioEnded());
    EXPECT_TRUE(f.engines->latest()->tapRemoved);
}

// Results and errors of an ended take never act on the next one.
TEST(JapaneseSpeechRecognizer, LateResultsOfAnEarlierTakeActOnNothing) {
    RecognizerFixture f;
    auto& r = f.make();
    runTask(f.runtime, r.start());
    r.stop();
    runTask(f.runtime, r.start());
    ASSERT_TRUE(r.isRecording());
    // deliver posts without running the runtime, so the hear call that follows runs both of take
    // 0's callbacks together.
    f.manual().deliver(0, std::nullopt, Error{"recognition", "cancelled"});
    f.hear(0, SpeechRecognitionResult{"いぬ", true});
    EXPECT_TRUE(r.isRecording()) << "the first take's late error must not end the second";
    EXPECT_EQ(r.transcript(), "");
    f.engines->made[0]->endInput();
    f.runtime.runUntilIdle();
    EXPECT_TRUE(r.isRecording()) << "nor its engine's end";
    // Take 1's own final still finishes the take, which shows the checks above ignored only the
    // stale take.
    f.hear(1, SpeechRecognitionResult{"ねこ", true});
    EXPECT_FALSE(r.isRecording());
    EXPECT_EQ(r.transcript(), "ねこ");
}

// Freeing the recogniser (its card gone) releases the capture, and nothing posted later touches it.
TEST(JapaneseSpeechRecognizer, FreeingItReleasesTheCapture) {
    RecognizerFixture f;
    auto& r = f.make();
    runTask(f.runtime, r.start());
    const auto engine = f.engines->latest();
    const auto task = f.manual().tasks[0];
    ASSERT_TRUE(engine->feed(FakeAudioEngine::constant(0.5f)));  // its level is posted, not yet landed
    f.manual().deliver(0, SpeechRecognitionResult{"せん", false}, std::nullopt);
    f.recognizerObject.reset();
    EXPECT_TRUE(engine->tapRemoved);
    EXPECT_TRUE(engine->stopped);
    EXPECT_TRUE(engine->dropped);
    EXPECT_TRUE(task->cancelled);
    EXPECT_FALSE(engine->feed(FakeAudioEngine::constant(0.5f)));
    engine->endInput();
    f.manual().deliver(0, std::nullopt, Error{"recognition", "cancelled"});
    // A nonzero return shows that work posted before the free still ran after the object was gone.
    EXPECT_GT(f.runtime.runUntilIdle(), 0u) << "the posted work runs, and finds nothing to touch";
}

// start is spawned rather than run to completion because it suspends on the prompt. While it
// waits, isStarting is true and a second start asks nothing more. If the object is freed before
// the answer, no engine is ever made.
TEST(JapaneseSpeechRecognizer, AStartWhilePendingIsIgnoredAndFreeingDropsItsEngine) {
    for (const bool freeWhilePending : {false, true}) {
        SCOPED_TRACE(freeWhilePending ? "freed while pending" : "answered");
        RecognizerFixture f;
        auto prompt = std::make_shared<PromptedPermission>();
        f.microphone = prompt;
        auto& r = f.make();
        runtime::spawn(r.start());
        f.runtime.runUntilIdle();
        EXPECT_TRUE(r.isStarting());
        runtime::spawn(r.start());  // a second tap while the prompt shows
        f.runtime.runUntilIdle();
        EXPECT_EQ(prompt->requests, 1);
        if (freeWhilePending) f.recognizerObject.reset();
        prompt->answer.set(true);
        f.runtime.runUntilIdle();
        if (freeWhilePending) {
            EXPECT_TRUE(f.engines->made.empty()) << "a freed recogniser starts no capture";
            continue;
        }
        EXPECT_TRUE(r.isRecording());
        EXPECT_EQ(f.engines->made.size(), 1u);
    }
}

// stop while the microphone prompt is open abandons that start: a later true answer builds no
// engine, and the next start is not blocked by the abandoned one.
TEST(JapaneseSpeechRecognizer, StopDuringThePromptsGivesTheStartUp) {
    RecognizerFixture f;
    auto prompt = std::make_shared<PromptedPermission>();
    f.microphone = prompt;
    auto& r = f.make();
    runtime::spawn(r.start());
    f.runtime.runUntilIdle();
    r.stop();
    prompt->answer.set(true);
    f.runtime.runUntilIdle();
    EXPECT_FALSE(r.isRecording());
    EXPECT_FALSE(r.isStarting());
    EXPECT_TRUE(f.engines->made.empty());
    runTask(f.runtime, r.start());
    EXPECT_TRUE(r.isRecording()) << "the next start goes ahead";
}
