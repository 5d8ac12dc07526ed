/*
 * Drives espeak-ng for the queued synthesiser: start() loads and initialises the library, claims
 * it through a process-wide flag and, for audio, plays a silent probe; render() runs on the
 * worker, picking voice and rate per utterance and synthesising synchronously. A callback counts
 * samples and stops synthesis once the cancel flag is set.
 */
#include "system/speech/EspeakSpeechSynthesizer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "system/Log.h"
#include "system/speech/KanaReader.h"
#include "system/speech/SpeechLibraries.h"

namespace velmarin::platform::speech {

namespace {
constexpr int kLibraryDefaultWordsPerMinute = 175;
// Claimed in start() and cleared by the destructor or a failed start, so a second synthesiser is
// refused while one lives.
std::atomic<bool> libraryInUse{false};

struct RenderState {
    const std::atomic<bool>* cancelled = nullptr;
    std::uint64_t samples = 0;
};

// Called by the library during synthesis; a non-zero answer aborts the utterance.
int onSynthesis(short*, int sampleCount, espeak_EVENT* events) {
    // The RenderState is the user data handed to synthesize; without events there is nothing to
    // count or check.
    auto* state = events ? static_cast<RenderState*>(events->user_data) : nullptr;
    if (!state) return 0;
    if (sampleCount > 0) state->samples += std::uint64_t(sampleCount);
    return state->cancelled->load() ? 1 : 0;
}

// The library's entries; only called once start() has loaded them.
const EspeakLibrary& espeak() { return *EspeakLibrary::load(); }

std::string statusText(espeak_ng_STATUS status) {
    char text[512] = {};
    espeak().statusCodeMessage(status, text, sizeof text);
    return text;
}

std::string voiceFor(const std::string& language) {
    // Keeps the part before the first '-' or '_', lower-cased: "ja-JP" gives "ja", "PT_br" gives
    // "pt", and a tag without either stays whole.
    std::string primary = language.substr(0, language.find_first_of("-_"));
    std::transform(primary.begin(), primary.end(), primary.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return primary;
}
}  // namespace

bool hasAudioOutputHint() {
    namespace fs = std::filesystem;
    // The error_code overloads make a path that cannot be inspected count as absent rather than
    // throw.
    std::error_code error;
    if (fs::exists("/dev/snd", error)) return true;
    if (std::getenv("PULSE_SERVER")) return true;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) {
        if (fs::exists(fs::path(runtime) / "pulse" / "native", error)) return true;
        if (fs::exists(fs::path(runtime) / "pipewire-0", error)) return true;
    }
    return false;
}

int EspeakSpeechSynthesizer::wordsPerMinute(float rate) {
    // Linear in the rate: kDefaultSpeechRate gives 175 and twice it 350; adding 0.5 rounds to the
    // nearest whole count before the clamp.
    const double scaled = kLibraryDefaultWordsPerMinute * double(rate) / double(kDefaultSpeechRate);
    return std::clamp(int(scaled + 0.5), 80, 450);
}

Expected<std::unique_ptr<EspeakSpeechSynthesizer>> EspeakSpeechSynthesizer::start(Output output) {
    if (const auto& loaded = EspeakLibrary::load(); !loaded) return fail("speech", loaded.error().message);
    if (libraryInUse.exchange(true)) return fail("busy", "espeak-ng is already in use in this process");
    // Undoes the claim for every failure after this point, so a failed start leaves the library
    // free for a later one.
    auto release = [](Error error) {
        espeak().terminate();
        libraryInUse = false;
        return tl::unexpected<Error>(std::move(error));
    };

    espeak().initializePath(nullptr);
    espeak_ng_ERROR_CONTEXT context = nullptr;
    espeak_ng_STATUS status = espeak().initialize(&context);
    if (status != ENS_OK) {
        espeak().clearErrorContext(&context);
        return release({"speech", "espeak-ng did not start: " + statusText(status)});
    }
    // Synchronous in both cases, so synthesize returns only when the utterance is done; only audio
    // also plays the samples.
    const int mode = output == Output::audio ? (ENOUTPUT_MODE_SPEAK_AUDIO | ENOUTPUT_MODE_SYNCHRONOUS)
                                             : ENOUTPUT_MODE_SYNCHRONOUS;
    status = espeak().initializeOutput(espeak_ng_OUTPUT_MODE(mode), 0, nullptr);
    if (status != ENS_OK) return release({"speech", "espeak-ng has no output: " + statusText(status)});
    espeak().setSynthCallback(onSynthesis);
    const int sampleRate = espeak().sampleRate();

    if (output == Output::audio) {
        // The library opens the device on the first samples; a silent probe finds a dead output now
        // rather than on the learner's first word.
        std::atomic<bool> never{false};
        RenderState probe{&never};
        espeak().setParameter(espeakVOLUME, 0, 0);
        // sizeof counts the terminating NUL, as text.size() + 1 does in render.
        const char text[] = "a";
        status = espeak().synthesize(text, sizeof text, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, &probe);
        espeak().setParameter(espeakVOLUME, 100, 0);
        if (status != ENS_OK) return release({"speech", "no audio output: " + statusText(status)});
    }
    return std::unique_ptr<EspeakSpeechSynthesizer>(new EspeakSpeechSynthesizer(output, sampleRate));
}

EspeakSpeechSynthesizer::~EspeakSpeechSynthesizer() {
    // The worker is joined first, so no render is inside the library when it terminates.
    shutDown();
    espeak().terminate();
    libraryInUse = false;
}

bool EspeakSpeechSynthesizer::render(const Utterance& utterance, const std::atomic<bool>& cancelled) {
    // A voice the library does not have falls back to English, so the utterance is still spoken.
    if (espeak().setVoiceByName(voiceFor(utterance.language).c_str()) != ENS_OK)
        espeak().setVoiceByName("en");
    espeak().setParameter(espeakRATE, wordsPerMinute(utterance.rate), 0);

    // The Japanese voice spells every kanji out as a foreign letter; it reads kana well.
    std::string text = utterance.text;
    if (voiceFor(utterance.language) == "ja")
        if (const KanaReader* reader = KanaReader::shared()) text = reader->speakable(text);

    RenderState state{&cancelled};
    const espeak_ng_STATUS status = espeak().synthesize(text.c_str(), text.size() + 1, 0,
                                                         POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, &state);
    // Samples are counted even for an utterance cut off, since they were synthesised.
    samples_ += state.samples;
    if (status == ENS_SPEECH_STOPPED) return false;
    if (status != ENS_OK) {
        Log::error("speech", "espeak-ng could not speak: " + statusText(status));
        return false;
    }
    // A cancel that arrives after the library finished still reports the utterance as not spoken.
    return !cancelled.load();
}

}  // namespace velmarin::platform::speech
