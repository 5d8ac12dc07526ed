/*
 * Runs one microphone take at a time: start() walks through permissions, the audio session and the
 * engine, then routes tap buffers both to a level meter and to a recognition request. startTake
 * holds the object only weakly across each await, and after each wait it re-checks the take number
 * so that a take ended or freed meanwhile gives up. Platform callbacks only post to the main
 * actor; there, received and inputEnded ignore any take that is no longer live. Every end of a
 * take passes through finishTake and then cleanup, which releases the engine, task and request and
 * deactivates the session.
 */
#include "pronunciation/JapaneseSpeechRecognizer.h"

#include <cmath>

#include "runtime/MainActor.h"
#include "system/Log.h"
#include "system/Trimming.h"

namespace velmarin {

using platform::audio::AudioPCMBuffer;
using platform::audio::RecordPermissionStatus;
using platform::audio::SharedAudioBuffer;
using platform::speech::AudioActivationOption;
using platform::speech::AudioCategory;
using platform::speech::AudioMode;
using platform::speech::AudioOption;
using platform::speech::SpeechAudioBufferRecognitionRequest;
using platform::speech::SpeechAuthorizationStatus;
using platform::speech::SpeechRecognitionResult;

namespace {
// Failures of session calls only reach the debug log; the take goes on as if each call had worked.
void logIgnored(const Expected<void>& outcome, const char* what) {
    if (!outcome) platform::Log::debug("speech", std::string(what) + " failed and is ignored: " + outcome.error().message);
}

// Readies the audio session for recording: false when it has no input to record from.
bool openInput(const std::shared_ptr<platform::speech::AudioSession>& session) {
    // The category is asked for before input availability is checked; with no session nothing is
    // tried and the result is false.
    if (session) logIgnored(session->setCategory(AudioCategory::record, AudioMode::measurement, AudioOption::duckOthers), "the record category");
    if (!session || !session->isInputAvailable()) return false;
    logIgnored(session->setActive(true, AudioActivationOption::notifyOthersOnDeactivation), "activating the session");
    return true;
}
}  // namespace

std::shared_ptr<JapaneseSpeechRecognizer> JapaneseSpeechRecognizer::create(Services services) {
    return std::shared_ptr<JapaneseSpeechRecognizer>(new JapaneseSpeechRecognizer(std::move(services)));
}

// The recogniser is made once, for kLocale; it stays null when makeRecognizer is absent, and every
// later start then fails in beginTake.
JapaneseSpeechRecognizer::JapaneseSpeechRecognizer(Services services)
    : services_(std::move(services)),
      recognizer_(services_.makeRecognizer ? services_.makeRecognizer(kLocale) : nullptr) {}

// The guard skips cleanup, and with it session deactivation, when no part of a take is held.
JapaneseSpeechRecognizer::~JapaneseSpeechRecognizer() {
    // The card went away: the capture must not outlive it (the page's microphone stays on otherwise).
    if (engine_ || task_ || request_) cleanup();
}

// Example: 4 frames of 0.5, -0.5, 0.5, -0.5 give a square sum of 1.0, a mean of 0.25 and a level
// of 0.5. The size check keeps the loop inside channel 0's samples.
std::optional<double> JapaneseSpeechRecognizer::levelOf(const AudioPCMBuffer& buffer) {
    const std::uint32_t frames = buffer.frameLength;
    if (buffer.floatChannelData.empty() || frames == 0 || buffer.floatChannelData[0].size() < frames) return std::nullopt;
    const std::vector<float>& samples = buffer.floatChannelData[0];
    float sum = 0;
    for (std::uint32_t i = 0; i < frames; ++i) {
        const float sample = samples[i];
        if (!std::isfinite(sample)) return std::nullopt;
        sum += sample * sample;
    }
    const float level = std::sqrt(sum / static_cast<float>(frames));
    // Huge finite samples can still square past the float range.
    if (!std::isfinite(level)) return std::nullopt;
    return static_cast<double>(level);
}

// Speech authorisation is settled before the microphone is looked at, so a refused or unanswered
// speech prompt returns false without asking for the microphone.
runtime::Task<bool> JapaneseSpeechRecognizer::requestPermissions(Services services) {
    const auto speech = services.speechAuthorization;
    if (!speech) co_return false;
    switch (speech->authorizationStatus()) {
        case SpeechAuthorizationStatus::denied:
        case SpeechAuthorizationStatus::restricted: co_return false;
        case SpeechAuthorizationStatus::authorized: break;
        case SpeechAuthorizationStatus::notDetermined: {
            auto asking = speech->requestAuthorization();
            const SpeechAuthorizationStatus answer = co_await asking;
            if (answer != SpeechAuthorizationStatus::authorized) co_return false;
            break;
        }
    }
    const auto microphone = services.recordPermission;
    if (!microphone) co_return false;
    switch (microphone->recordPermission()) {
        case RecordPermissionStatus::granted: co_return true;
        case RecordPermissionStatus::denied: co_return false;
        case RecordPermissionStatus::undetermined: break;
    }
    auto asking = microphone->requestRecordPermission();
    const bool granted = co_await asking;
    co_return granted;
}

runtime::Task<void> JapaneseSpeechRecognizer::start() { return startTake(weak_from_this()); }

// Static and holding only a weak pointer, so a pending start never keeps a freed card's recogniser
// alive.
runtime::Task<void> JapaneseSpeechRecognizer::startTake(std::weak_ptr<JapaneseSpeechRecognizer> weak) {
    auto self = weak.lock();
    if (!self) co_return;
    const auto recognizer = self->recognizer_;  // the take holds what it will route its capture to
    const std::optional<std::uint64_t> take = self->beginTake();
    if (!take) co_return;
    const Services services = self->services_;
    // Whether the take is still ours after a wait: the recogniser lives and nothing ended the take.
    auto resumed = [&weak, take = *take]() -> std::shared_ptr<JapaneseSpeechRecognizer> {
        auto again = weak.lock();
        if (!again || again->liveTake_ != take) return nullptr;
        return again;
    };

    // The strong reference is dropped before every await, so the object can be freed while the
    // prompts show.
    self.reset();
    auto permissions = requestPermissions(services);
    const bool allowed = co_await permissions;
    self = resumed();
    if (!self) {
        // A stop() during the prompts already zeroed liveTake_ but left starting_ set; only this
        // clears it.
        if (auto recognizer = weak.lock()) recognizer->starting_ = false;  // stopped during the prompts
        co_return;
    }
    if (!allowed) {
        self->refuseStart(kPermissionMessage);
        co_return;
    }

    std::unique_ptr<platform::audio::AudioEngine> engine = services.makeEngine ? services.makeEngine() : nullptr;
    auto request = std::make_shared<SpeechAudioBufferRecognitionRequest>();
    request->shouldReportPartialResults = true;
    // Any failure after this point leaves the session active, so the engine failure below goes
    // through cleanup to deactivate it. refuseStart is enough here because nothing was installed
    // yet.
    if (!openInput(services.audioSession)) {
        self->refuseStart(kNoInputMessage);
        co_return;
    }
    if (!engine) {
        self->starting_ = false;
        self->errorMessage_ = kEngineMessage;
        self->cleanup();
        co_return;
    }

    auto& input = engine->inputNode();
    // The tap and the task are set up before the engine starts, so its first buffer already
    // reaches the request; task_ is stored now so that a stop or free during the start can cancel
    // it.
    self->task_ = listen(*recognizer, *engine, input, request, weak, *take);
    engine->prepare();
    self.reset();
    auto starting = engine->start();
    const Expected<void> started = co_await starting;
    self = resumed();
    // The engine is still owned locally here, so it is torn down by hand; task_ was already
    // cancelled by cleanup or by the destructor.
    if (!self) {
        // Freed or ended while the engine started: nothing of this take may keep capturing.
        input.removeTap(0);
        engine->stop();
        if (auto recognizer = weak.lock()) recognizer->starting_ = false;
        co_return;
    }
    self->engineStarted(std::move(engine), std::move(request), started);
}

// Returns a take number that starts at 1 and counts up, so 0 in liveTake_ can mean that no take is
// live.
std::optional<std::uint64_t> JapaneseSpeechRecognizer::beginTake() {
    // A second tap while the prompts show or the page opens its microphone, or a start while
    // recording: the take under way goes on alone.
    if (starting_ || isRecording_) return std::nullopt;

    // The error, transcript and peak are cleared before the availability check, so a refused start
    // shows only its own message.
    errorMessage_.reset();
    transcript_.clear();
    peakLevel_ = 0;

    if (!recognizer_ || !recognizer_->isAvailable()) {
        // A recogniser that knows why it cannot serve (a damaged model) says so rather than the generic sentence.
        errorMessage_ = recognizer_ ? recognizer_->unavailableReason().value_or(kUnavailableMessage) : kUnavailableMessage;
        return std::nullopt;
    }

    const std::uint64_t take = ++takes_;
    liveTake_ = take;
    starting_ = true;
    return take;
}

// Zeroing liveTake_ makes any late callback of this take a no-op.
void JapaneseSpeechRecognizer::refuseStart(const char* message) {
    starting_ = false;
    liveTake_ = 0;
    errorMessage_ = message;
}

std::shared_ptr<platform::speech::SpeechRecognitionTask> JapaneseSpeechRecognizer::listen(
    platform::speech::SpeechRecognizer& recognizer, platform::audio::AudioEngine& engine, platform::audio::AudioInputNode& input,
    const std::shared_ptr<SpeechAudioBufferRecognitionRequest>& request, const std::weak_ptr<JapaneseSpeechRecognizer>& weak,
    std::uint64_t take) {
    // A buffer's level is posted before the buffer reaches the recogniser: a result decoded from it is
    // posted after, so the take is scored with every level it heard.
    input.installTap(0, kTapBufferSize, input.outputFormat(0), [request, weak](const SharedAudioBuffer& buffer) {
        if (const std::optional<double> level = levelOf(*buffer)) {
            runtime::MainActor::post([weak, value = *level] {
                if (auto recognizer = weak.lock()) recognizer->setLevel(value);
            });
        }
        request->append(buffer);
    });
    engine.setInputEndedHandler([weak, take] {
        runtime::MainActor::post([weak, take] {
            if (auto recognizer = weak.lock()) recognizer->inputEnded(take);
        });
    });
    return recognizer.recognitionTask(request, [weak, take](std::optional<SpeechRecognitionResult> result, std::optional<Error> error) {
        runtime::MainActor::post([weak, take, result = std::move(result), error = std::move(error)] {
            if (auto recognizer = weak.lock()) recognizer->received(take, result, error);
        });
    });
}

// The engine is stored even when it failed to start, so cleanup removes the tap installed in
// listen and stops it.
void JapaneseSpeechRecognizer::engineStarted(std::unique_ptr<platform::audio::AudioEngine> engine,
                                             std::shared_ptr<SpeechAudioBufferRecognitionRequest> request,
                                             const Expected<void>& started) {
    starting_ = false;
    engine_ = std::move(engine);
    if (!started) {
        platform::Log::info("speech", "the microphone did not start: " + started.error().message);
        errorMessage_ = kEngineMessage;
        cleanup();
        return;
    }
    request_ = std::move(request);
    isRecording_ = true;
}

// With a start still pending, request_ is null and only finishTake runs; its zeroing of liveTake_
// makes the pending start give up when it resumes.
void JapaneseSpeechRecognizer::stop() {
    if (request_) request_->endAudio();
    finishTake();
}

// The peak only rises during a take; beginTake resets it to 0.
void JapaneseSpeechRecognizer::setLevel(double value) {
    level_ = value;
    if (value > peakLevel_) peakLevel_ = value;
}

void JapaneseSpeechRecognizer::received(std::uint64_t take, std::optional<SpeechRecognitionResult> result,
                                        std::optional<Error> error) {
    // A result or error from an ended or earlier take is dropped here.
    if (take != liveTake_) return;
    if (result) {
        transcript_ = result->formattedString;
        if (error || result->isFinal) finishTake();
    } else if (error) {
        finishTake();
    }
    // The error's own text is not shown, but a recogniser that became unusable during the take (its
    // model failed to load) says why instead of the no-speech sentence.
    if (error && !recognizer_->isAvailable()) {
        if (auto reason = recognizer_->unavailableReason()) errorMessage_ = *reason;
    }
}

void JapaneseSpeechRecognizer::inputEnded(std::uint64_t take) {
    if (take != liveTake_) return;
    stop();
}

// cleanup zeroes liveTake_ first, so nothing later from this take is accepted. A transcript made
// only of spaces and tabs counts as no speech.
void JapaneseSpeechRecognizer::finishTake() {
    cleanup();
    isRecording_ = false;
    if (platform::trimSpacesAndTabs(transcript_).empty()) errorMessage_ = kNoSpeechMessage;
}

// The tap is removed before the engine stops, and the task is cancelled so its handler posts
// nothing more for the take.
void JapaneseSpeechRecognizer::cleanup() {
    liveTake_ = 0;
    if (engine_) {
        engine_->inputNode().removeTap(0);
        engine_->stop();
        engine_.reset();
    }
    if (task_) {
        task_->cancel();
        task_.reset();
    }
    request_.reset();
    level_ = 0;
    if (services_.audioSession)
        logIgnored(services_.audioSession->setActive(false, AudioActivationOption::notifyOthersOnDeactivation), "deactivating the session");
}

}  // namespace velmarin
