#pragma once
// WhisperModel: a whisper model loaded into the engine (CPU only), and sessions that transcribe 16 kHz
// mono audio with it, in Japanese. The file must have passed checkWhisperModel first: the engine does
// not check what it reads. A session keeps the engine's decoding state (its caches and buffers) for
// the takes it serves, so a take decoded again each second does not set them up again.
//
// Thread safety: a model is shared by any threads; a session serves one thread at a time. The engine's
// log lines go to Log ("speech"; its errors as errors, the rest at debug).

#include <atomic>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "system/Error.h"

struct whisper_context;
struct whisper_state;

namespace velmarin::platform::recognition {

class WhisperModel;

class WhisperSession {
public:
    enum class Pass {
        partial,  // while the learner speaks: one decoding, no retries at higher temperatures
        final,    // the take's end: the engine's full decoding, retries included
    };
    ~WhisperSession();
    WhisperSession(const WhisperSession&) = delete;
    WhisperSession& operator=(const WhisperSession&) = delete;

    // The text heard in `samples` (16 kHz mono), trimmed, as well-formed UTF-8; an error when the
    // engine fails or `stop` turned true (it is polled while the engine computes).
    Expected<std::string> transcribe(std::span<const float> samples, Pass pass, const std::atomic<bool>& stop);

private:
    friend class WhisperModel;
    WhisperSession(std::shared_ptr<const WhisperModel> model, whisper_state* state);
    std::shared_ptr<const WhisperModel> model_;
    whisper_state* state_;  // none after the engine freed it (the decoders' cache could not grow)
};

class WhisperModel : public std::enable_shared_from_this<WhisperModel> {
public:
    static constexpr int kSampleRate = 16'000;

    static Expected<std::shared_ptr<WhisperModel>> load(const std::filesystem::path& file);
    ~WhisperModel();
    WhisperModel(const WhisperModel&) = delete;
    WhisperModel& operator=(const WhisperModel&) = delete;

    Expected<std::unique_ptr<WhisperSession>> session() const;

private:
    friend class WhisperSession;
    explicit WhisperModel(whisper_context* context) : context_(context) {}
    whisper_context* context_;
};

}  // namespace velmarin::platform::recognition
