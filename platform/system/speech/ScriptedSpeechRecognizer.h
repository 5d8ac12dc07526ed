#pragma once
// ScriptedSpeechRecognizer: stands in for a Japanese recogniser where none exists. It consumes the
// take's real buffers, counts the audio they carry, and reports what its script says once that much
// audio has arrived: partial results, a final result, an error, or nothing at all. Its texts are the
// script's, not recognised from the audio.
//
// A script is a JSON document:
//     {"steps": [{"after": 0.5, "partial": "せん"},
//                {"after": 1.0, "partial": "せんせい"},
//                {"final": "せんせい"}]}
// Each step reports one of "partial", "final" or "error" (the error's message) once `after` seconds of
// audio have been appended; a step without `after` is reported when the audio ends. Steps are reported
// in order; a final result or an error ends the task. An empty list reports nothing.
// Partial results are reported only when the request asks for them.
//
// Thread safety: each task runs on a thread of its own; the handler is called there.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "system/speech/SpeechRecognizer.h"

namespace velmarin::platform::speech {

struct SpeechScript {
    enum class Kind { partial, final, error };
    struct Step {
        std::optional<double> after;  // seconds of audio; none: when the audio ends
        Kind kind = Kind::partial;
        std::string text;
    };
    std::vector<Step> steps;

    static Expected<SpeechScript> parse(const std::string& json);
    static Expected<SpeechScript> read(const std::filesystem::path& file);
};

class ScriptedSpeechRecognizer final : public SpeechRecognizer {
public:
    explicit ScriptedSpeechRecognizer(SpeechScript script) : script_(std::move(script)) {}

    bool isAvailable() const override { return true; }
    std::shared_ptr<SpeechRecognitionTask> recognitionTask(
        std::shared_ptr<SpeechAudioBufferRecognitionRequest> request, RecognitionHandler handler) override;

private:
    SpeechScript script_;
};

}  // namespace velmarin::platform::speech
