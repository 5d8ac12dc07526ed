#pragma once
// JapaneseTTS: the one Japanese speech synthesiser every screen speaks through (the composition root
// makes it on the machine's speech backend and puts it into the window's environment), normally at
// 0.85 times the default rate. speak() cuts off whatever is being spoken and says one text;
// speakSequence() cuts it off and says the non-empty texts one after another with a 0.35 s pause after
// each, and with notify calls onSequenceEnd once the last of them has been spoken to its end (at once
// when there is nothing to say). Only utterances spoken to their end count; a cut-off one never does.
// Every speak, speakSequence and stop starts the count afresh: an interrupted sequence never holds back
// the end of the next one, and a late report of an utterance handed over before the cut is ignored.
// The audio session is set up on the first speak or speakSequence, once per process whatever the
// outcome (playback, spoken audio, ducking other audio; then activated); its errors are ignored.
// Thread safety: speak, speakSequence, stop and setOnSequenceEnd from the main actor; the platform
// reports finishes on its own thread, where onSequenceEnd is called (it hops to its actor itself).
// State shared with that thread is guarded by mutex_, never held while calling out.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "system/speech/AudioSession.h"
#include "system/speech/SpeechSynthesizer.h"

namespace velmarin {

class JapaneseTTS {
public:
    static constexpr float kStandardRate = 0.85f;
    static constexpr std::chrono::milliseconds kSequencePause{350};
    static constexpr const char* kLanguage = "ja-JP";

    JapaneseTTS(std::unique_ptr<platform::speech::SpeechSynthesizer> synthesizer,
                std::shared_ptr<platform::speech::AudioSession> session);
    ~JapaneseTTS();
    JapaneseTTS(const JapaneseTTS&) = delete;
    JapaneseTTS& operator=(const JapaneseTTS&) = delete;

    // `rate` is a multiple of the platform's default speaking rate.
    void speak(const std::string& text, float rate = kStandardRate);
    void speakSequence(const std::vector<std::string>& texts, float rate = kStandardRate, bool notify = true);
    void stop();

    using SequenceEnd = std::function<void()>;
    void setOnSequenceEnd(SequenceEnd callback);
    SequenceEnd onSequenceEnd() const;

private:
    void configureSessionIfNeeded();
    // Forgets every count and every utterance handed over so far.
    void resetCountsLocked();
    platform::speech::Utterance makeUtterance(const std::string& text, float rate, std::chrono::milliseconds pause);
    void didFinish(std::uint64_t utteranceId);

    // Constant after construction.
    const std::unique_ptr<platform::speech::SpeechSynthesizer> synthesizer_;
    const std::shared_ptr<platform::speech::AudioSession> session_;
    // Main actor only.
    bool sessionConfigured_ = false;
    // Guarded by mutex_.
    mutable std::mutex mutex_;
    int pending_ = 0;
    std::set<std::uint64_t> silentTags_;
    std::uint64_t nextId_ = 1;
    std::uint64_t firstCountedId_ = 1;  // reports of older utterances belong to a cut-off speech
    SequenceEnd onSequenceEnd_;
};

}  // namespace velmarin
