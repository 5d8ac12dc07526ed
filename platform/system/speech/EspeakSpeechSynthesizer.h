#pragma once
// EspeakSpeechSynthesizer: speech through the espeak-ng library. Output::audio plays on the machine's
// audio output; Output::discard synthesises the samples and drops them (for tests and machines without
// audio, where the utterance still takes the work of speaking it). The library is one per process, so
// at most one synthesiser exists at a time; start() answers an error when the library does not start,
// when another one is alive, or, for audio, when no audio output plays a silent probe.
// Voice: the language's primary subtag ("ja" for "ja-JP"), else the library's default voice. Rate: the
// library's default 175 words a minute at kDefaultSpeechRate, scaled linearly and kept in 80…450.
// Thread safety: as SpeechSynthesizer; the library is called from the worker thread only.

#include <cstdint>
#include <memory>

#include "system/Error.h"
#include "system/speech/QueuedSpeechSynthesizer.h"

namespace velmarin::platform::speech {

class EspeakSpeechSynthesizer final : public QueuedSpeechSynthesizer {
public:
    enum class Output { audio, discard };

    static Expected<std::unique_ptr<EspeakSpeechSynthesizer>> start(Output output);
    ~EspeakSpeechSynthesizer() override;

    std::string_view backendName() const override { return output_ == Output::audio ? "espeak-ng" : "espeak-ng (discard)"; }

    static int wordsPerMinute(float rate);
    // Samples synthesised so far (all utterances), at the library's sample rate; for tests.
    std::uint64_t samplesSynthesised() const { return samples_; }
    int sampleRate() const { return sampleRate_; }

protected:
    bool render(const Utterance& utterance, const std::atomic<bool>& cancelled) override;

private:
    EspeakSpeechSynthesizer(Output output, int sampleRate) : output_(output), sampleRate_(sampleRate) {}

    // Constant after construction.
    const Output output_;
    const int sampleRate_;
    // Written by the worker.
    std::atomic<std::uint64_t> samples_{0};
};

// True when the machine shows an audio output espeak-ng could open (a sound card or a sound server).
bool hasAudioOutputHint();

}  // namespace velmarin::platform::speech
