/*
 * Speaks Japanese text through a platform synthesiser and reports when a requested sequence has
 * been fully spoken. Each utterance gets an increasing id from nextId_. A sequence's ids are
 * either counted in pending_ or put into silentTags_, and all of this is guarded by mutex_. The
 * synthesiser's finish reports come back through didFinish. didFinish ignores ids older than
 * firstCountedId_, drops silent ones, and calls the end callback when the count reaches zero.
 * Every speak, speakSequence and stop first resets this bookkeeping, which makes reports of
 * earlier utterances stale.
 */
#include "tts/JapaneseTTS.h"

#include "system/Log.h"

namespace velmarin {

using namespace platform::speech;

JapaneseTTS::JapaneseTTS(std::unique_ptr<SpeechSynthesizer> synthesizer, std::shared_ptr<AudioSession> session)
    : synthesizer_(std::move(synthesizer)), session_(std::move(session)) {
    // The handler holds a raw this; the destructor clears it before stopping the synthesiser.
    synthesizer_->setFinishHandler([this](std::uint64_t id) { didFinish(id); });
}

JapaneseTTS::~JapaneseTTS() {
    synthesizer_->setFinishHandler(nullptr);
    synthesizer_->stopImmediately();
}

void JapaneseTTS::configureSessionIfNeeded() {
    if (sessionConfigured_) return;
    sessionConfigured_ = true;  // tried once per process, whatever the outcome
    if (auto set = session_->setCategory(AudioCategory::playback, AudioMode::spokenAudio, AudioOption::duckOthers); !set)
        platform::Log::info("speech", "audio session category refused: " + set.error().message);
    if (auto active = session_->setActive(true); !active)
        platform::Log::info("speech", "audio session not activated: " + active.error().message);
}

void JapaneseTTS::resetCountsLocked() {
    pending_ = 0;
    silentTags_.clear();
    // Marks everything handed over so far as stale: after ids 1 to 3, firstCountedId_ becomes 4,
    // so a late finish of 3 is ignored.
    firstCountedId_ = nextId_;
}

Utterance JapaneseTTS::makeUtterance(const std::string& text, float rate, std::chrono::milliseconds pause) {
    Utterance utterance;
    {
        std::lock_guard lock(mutex_);
        // Taken under the lock because resetCountsLocked copies nextId_ into firstCountedId_.
        utterance.id = nextId_++;
    }
    utterance.text = text;
    utterance.language = kLanguage;
    // `rate` scales the platform default, so 0.85 gives 0.85 × kDefaultSpeechRate.
    utterance.rate = rate * kDefaultSpeechRate;
    utterance.postDelay = pause;
    return utterance;
}

void JapaneseTTS::speak(const std::string& text, float rate) {
    {
        std::lock_guard lock(mutex_);
        resetCountsLocked();
    }
    synthesizer_->stopImmediately();
    configureSessionIfNeeded();
    // Neither counted nor silent: its finish finds the count at 0 and changes nothing.
    synthesizer_->speak(makeUtterance(text, rate, std::chrono::milliseconds(0)));
}

void JapaneseTTS::speakSequence(const std::vector<std::string>& texts, float rate, bool notify) {
    synthesizer_->stopImmediately();
    {
        std::lock_guard lock(mutex_);
        resetCountsLocked();
    }
    configureSessionIfNeeded();

    std::vector<Utterance> utterances;
    for (const auto& text : texts)
        if (!text.empty()) utterances.push_back(makeUtterance(text, rate, kSequencePause));

    // The callback is fetched through onSequenceEnd(), so mutex_ is not held while it runs on the
    // caller's thread.
    if (utterances.empty()) {
        if (notify)
            if (auto callback = onSequenceEnd()) callback();
        return;
    }
    {
        // Counted before any is handed over, so an early finish cannot find the count short.
        std::lock_guard lock(mutex_);
        for (const auto& utterance : utterances) {
            // Two texts with notify leave pending_ at 2, and the second finish fires the callback.
            // Without notify, each id is recorded so that its report is swallowed and the count is
            // left alone.
            if (notify) ++pending_;
            else silentTags_.insert(utterance.id);
        }
    }
    for (auto& utterance : utterances) synthesizer_->speak(std::move(utterance));
}

// Resetting first means any report for an utterance already handed over falls below
// firstCountedId_.
void JapaneseTTS::stop() {
    {
        std::lock_guard lock(mutex_);
        resetCountsLocked();
    }
    synthesizer_->stopImmediately();
}

void JapaneseTTS::setOnSequenceEnd(SequenceEnd callback) {
    std::lock_guard lock(mutex_);
    onSequenceEnd_ = std::move(callback);
}

JapaneseTTS::SequenceEnd JapaneseTTS::onSequenceEnd() const {
    std::lock_guard lock(mutex_);
    return onSequenceEnd_;
}

void JapaneseTTS::didFinish(std::uint64_t utteranceId) {
    SequenceEnd callback;
    {
        std::lock_guard lock(mutex_);
        if (utteranceId < firstCountedId_) return;
        if (silentTags_.erase(utteranceId) > 0) return;
        // Keeps the count from going below zero.
        if (pending_ < 1) return;
        if (--pending_ != 0) return;
        // Copied under the lock and called after it is released, so the callback may call speak or
        // setOnSequenceEnd without deadlocking on mutex_.
        callback = onSequenceEnd_;
    }
    if (callback) callback();
}

}  // namespace velmarin
