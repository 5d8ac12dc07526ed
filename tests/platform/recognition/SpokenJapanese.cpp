#include "SpokenJapanese.h"

#include "system/speech/SpeechLibraries.h"

namespace velmarin::testing {

namespace {
int collect(short* samples, int count, espeak_EVENT* events) {
    auto* into = events ? static_cast<std::vector<float>*>(events->user_data) : nullptr;
    if (into && samples)
        for (int i = 0; i < count; ++i) into->push_back(static_cast<float>(samples[i]) / 32768.0f);
    return 0;
}
}  // namespace

Expected<SpokenAudio> speakJapanese(const std::string& kana) {
    const auto& loaded = platform::speech::EspeakLibrary::load();
    if (!loaded) return fail("speech", loaded.error().message);
    const auto& espeak = *loaded;
    espeak.initializePath(nullptr);
    espeak_ng_ERROR_CONTEXT context = nullptr;
    if (espeak.initialize(&context) != ENS_OK) {
        espeak.clearErrorContext(&context);
        return fail("speech", "espeak-ng did not start");
    }
    SpokenAudio audio;
    if (espeak.initializeOutput(ENOUTPUT_MODE_SYNCHRONOUS, 0, nullptr) != ENS_OK || espeak.setVoiceByName("ja") != ENS_OK) {
        espeak.terminate();
        return fail("speech", "espeak-ng has no Japanese voice");
    }
    espeak.setSynthCallback(collect);
    audio.sampleRate = espeak.sampleRate();
    const espeak_ng_STATUS status =
        espeak.synthesize(kana.c_str(), kana.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, &audio.samples);
    espeak.terminate();
    if (status != ENS_OK || audio.samples.empty()) return fail("speech", "espeak-ng did not speak");
    return audio;
}

}  // namespace velmarin::testing
