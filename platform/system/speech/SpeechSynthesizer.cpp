/*
 * Picks the synthesiser at run time: espeak-ng when an audio output is hinted and the engine
 * starts, otherwise the silent backend, with the reason logged.
 */
#include "system/speech/SpeechSynthesizer.h"

#include "system/Log.h"
#include "system/speech/EspeakSpeechSynthesizer.h"
#include "system/speech/QueuedSpeechSynthesizer.h"

namespace velmarin::platform::speech {

std::unique_ptr<SpeechSynthesizer> makeSystemSpeechSynthesizer() {
    if (hasAudioOutputHint()) {
        auto espeak = EspeakSpeechSynthesizer::start(EspeakSpeechSynthesizer::Output::audio);
        if (espeak) return std::move(*espeak);
        Log::info("speech", espeak.error().message + "; speech is silent");
    } else {
        Log::info("speech", "no audio output found; speech is silent");
    }
    // Reached both when no output is hinted and when espeak-ng fails to start.
    return std::make_unique<SilentSpeechSynthesizer>();
}

}  // namespace velmarin::platform::speech
