#include "recognition/WhisperModel.h"

#include <whisper.h>

#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

#include "system/Log.h"
#include "system/Utf8.h"

namespace velmarin::platform::recognition {

namespace {

// The engine refuses less than a second of audio; a shorter take is heard with silence after it.
constexpr std::size_t kMinimumSamples = WhisperModel::kSampleRate * 11 / 10;

void routeEngineLog() {
    static std::once_flag once;
    std::call_once(once, [] {
        whisper_log_set(
            [](ggml_log_level level, const char* text, void*) {
                std::string_view line(text ? text : "");
                while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) line.remove_suffix(1);
                if (line.empty()) return;
                if (level == GGML_LOG_LEVEL_ERROR) Log::error("speech", line);
                else Log::debug("speech", line);
            },
            nullptr);
    });
}

int decodingThreads() {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return static_cast<int>(std::clamp(cores / 2, 1u, 4u));
}

// The text without surrounding spaces and without bytes that are not well-formed UTF-8 (a character
// can be split between tokens, and a decoding that ends early cuts it).
std::string cleaned(std::string_view text) {
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        const Utf8Sequence sequence = readUtf8(text, at);
        if (sequence.wellFormed()) {
            out.append(text.substr(at, sequence.length));
            at += sequence.length;
        } else {
            at += std::max<std::size_t>(sequence.brokenAt, 1);
        }
    }
    const auto first = out.find_first_not_of(" \t\n");
    if (first == std::string::npos) return {};
    return out.substr(first, out.find_last_not_of(" \t\n") - first + 1);
}

}  // namespace

Expected<std::shared_ptr<WhisperModel>> WhisperModel::load(const std::filesystem::path& file) {
    routeEngineLog();
    whisper_context_params parameters = whisper_context_default_params();
    parameters.use_gpu = false;
    whisper_context* context = whisper_init_from_file_with_params_no_state(file.c_str(), parameters);
    if (!context) return fail("recognition", "the speech engine could not load " + file.string());
    return std::shared_ptr<WhisperModel>(new WhisperModel(context));
}

WhisperModel::~WhisperModel() { whisper_free(context_); }

namespace {

// A decoding state (its caches and buffers) for `context`. When it cannot be made the engine has freed
// what it made of it.
Expected<whisper_state*> startState(whisper_context* context) {
    whisper_state* state = nullptr;
    try {
        state = whisper_init_state(context);
    } catch (const std::exception& error) {
        return fail("recognition", std::string("the speech engine could not start: ") + error.what());
    }
    if (!state) return fail("recognition", "the speech engine could not start a decoding state");
    return state;
}

}  // namespace

Expected<std::unique_ptr<WhisperSession>> WhisperModel::session() const {
    auto state = startState(context_);
    if (!state) return tl::unexpected(state.error());
    return std::unique_ptr<WhisperSession>(new WhisperSession(shared_from_this(), *state));
}

WhisperSession::WhisperSession(std::shared_ptr<const WhisperModel> model, whisper_state* state)
    : model_(std::move(model)), state_(state) {}

WhisperSession::~WhisperSession() {
    if (state_) whisper_free_state(state_);
}

Expected<std::string> WhisperSession::transcribe(std::span<const float> samples, Pass pass, const std::atomic<bool>& stop) {
    std::vector<float> audio(samples.begin(), samples.end());
    if (audio.size() < kMinimumSamples) audio.resize(kMinimumSamples, 0.0f);

    whisper_full_params parameters = whisper_full_default_params(WHISPER_SAMPLING_GREEDY);
    parameters.n_threads = decodingThreads();
    parameters.language = "ja";
    parameters.translate = false;
    parameters.no_context = true;
    parameters.no_timestamps = true;
    parameters.print_progress = false;
    parameters.print_realtime = false;
    parameters.print_timestamps = false;
    parameters.print_special = false;
    if (pass == Pass::partial) parameters.temperature_inc = 0.0f;
    parameters.abort_callback = [](void* flag) { return static_cast<const std::atomic<bool>*>(flag)->load(); };
    parameters.abort_callback_user_data = const_cast<std::atomic<bool>*>(&stop);

    // A state the engine freed on an earlier take is made anew.
    if (!state_) {
        auto state = startState(model_->context_);
        if (!state) return tl::unexpected(state.error());
        state_ = *state;
    }
    int status = 0;
    try {
        status = whisper_full_with_state(model_->context_, state_, parameters, audio.data(), static_cast<int>(audio.size()));
    } catch (const std::exception& error) {
        return fail("recognition", std::string("the speech engine failed: ") + error.what());
    }
    // When the decoders' cache cannot be made larger, the engine frees the whole state itself and
    // answers this code: the session must neither use nor free it again.
    constexpr int kStateFreed = -7;
    if (status == kStateFreed) state_ = nullptr;
    if (stop) return fail("cancelled", "the take's recognition was cancelled");
    if (status != 0) return fail("recognition", "the speech engine failed (" + std::to_string(status) + ")");
    std::string text;
    const int segments = whisper_full_n_segments_from_state(state_);
    for (int i = 0; i < segments; ++i) text += whisper_full_get_segment_text_from_state(state_, i);
    return cleaned(text);
}

}  // namespace velmarin::platform::recognition
