#pragma once
// SpeechSynthesizer: the platform's speech synthesiser as speaking code sees it. Utterances queue one
// behind the other; each is spoken with a voice chosen by language (the default voice when the machine
// has none for it), at a rate, followed by a pause. stopImmediately() cuts off the utterance being
// spoken and drops the queue. Every utterance spoken to its end, pause included, is reported once to
// the finish handler, on the synthesiser's own thread; an utterance cut off or dropped is not reported,
// except that a report already on its way when stopImmediately() is called may still arrive (callers
// that care ignore reports of utterances they handed over before the stop).
// Rates are normalised: kDefaultSpeechRate is the normal speaking speed, half of it half as fast.
// makeSystemSpeechSynthesizer() picks the machine's backend at run time: espeak-ng when it starts and an
// audio output answers, else a silent backend that reports each utterance as spoken (logged once).
// Thread safety: every member from any thread.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace velmarin::platform::speech {

inline constexpr float kDefaultSpeechRate = 0.5f;
inline constexpr float kMinimumSpeechRate = 0.0f;
inline constexpr float kMaximumSpeechRate = 1.0f;

struct Utterance {
    std::uint64_t id = 0;          // chosen by the caller, reported back on finish
    std::string text;
    std::string language;          // BCP 47, e.g. "ja-JP"
    float rate = kDefaultSpeechRate;
    std::chrono::milliseconds postDelay{0};
};

class SpeechSynthesizer {
public:
    using FinishHandler = std::function<void(std::uint64_t utteranceId)>;

    virtual ~SpeechSynthesizer() = default;
    virtual std::string_view backendName() const = 0;
    virtual void setFinishHandler(FinishHandler handler) = 0;
    virtual void speak(Utterance utterance) = 0;
    virtual void stopImmediately() = 0;
};

std::unique_ptr<SpeechSynthesizer> makeSystemSpeechSynthesizer();

}  // namespace velmarin::platform::speech
