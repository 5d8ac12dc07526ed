/*
 * Synthesises kana with espeak-ng loaded at run time, collecting the samples through a synthesis
 * callback into the vector passed as user data. started() brings the library up once per process
 * and caches the status, which speakJapanese checks before each synthesis.
 */
#include "SpokenJapanese.h"

#include "system/speech/SpeechLibraries.h"

namespace velmarin::testing {

namespace {
// Scales 16-bit samples by 1/32768, so -32768 becomes -1.0. A missing event or sample pointer adds
// nothing, and returning 0 lets synthesis go on.
int collect(short* samples, int count, espeak_EVENT* events) {
    auto* into = events ? static_cast<std::vector<float>*>(events->user_data) : nullptr;
    if (into && samples)
        for (int i = 0; i < count; ++i) into->push_back(static_cast<float>(samples[i]) / 32768.0f);
    return 0;
}

// The library starts once for the process and stays: starting it again after it was terminated
// crashes it.
const espeak_ng_STATUS* started() {
    // A static local runs its initialiser once, even across threads; a failure is cached too and
    // never retried.
    static const espeak_ng_STATUS status = [] {
        const auto& espeak = *platform::speech::EspeakLibrary::load();
        espeak.initializePath(nullptr);
        espeak_ng_ERROR_CONTEXT context = nullptr;
        espeak_ng_STATUS result = espeak.initialize(&context);
        // The error context is cleared only when initialisation fails.
        if (result != ENS_OK) espeak.clearErrorContext(&context);
        if (result == ENS_OK) result = espeak.initializeOutput(ENOUTPUT_MODE_SYNCHRONOUS, 0, nullptr);
        if (result == ENS_OK) result = espeak.setVoiceByName("ja");
        if (result == ENS_OK) espeak.setSynthCallback(collect);
        return result;
    }();
    return &status;
}

}  // namespace

Expected<SpokenAudio> speakJapanese(const std::string& kana) {
    const auto& loaded = platform::speech::EspeakLibrary::load();
    if (!loaded) return fail("speech", loaded.error().message);
    if (*started() != ENS_OK) return fail("speech", "espeak-ng did not start with a Japanese voice");
    SpokenAudio audio;
    audio.sampleRate = loaded->sampleRate();
    const espeak_ng_STATUS status =
        loaded->synthesize(kana.c_str(), kana.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, &audio.samples);
    // Success with no samples still counts as a failure.
    if (status != ENS_OK || audio.samples.empty()) return fail("speech", "espeak-ng did not speak");
    return audio;
}

}  // namespace velmarin::testing
