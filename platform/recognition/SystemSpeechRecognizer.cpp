/*
 * Picks the recogniser for a locale and finds the speech model file it is built from, without
 * checking that file's contents.
 */
#include "recognition/SystemSpeechRecognizer.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "recognition/WhisperSpeechRecognizer.h"
#include "system/AppPaths.h"

namespace velmarin::platform::recognition {

namespace {
constexpr const char* kJapanese = "ja-JP";
}

std::optional<std::filesystem::path> speechModelFile() {
    // A non-empty variable wins even if no file exists there; the load then reports the refusal.
    if (const char* named = std::getenv("VELMARIN_SPEECH_MODEL"); named && *named) return std::filesystem::path(named);
    std::error_code error;
    std::vector<std::filesystem::path> models;
    // A missing folder or any iteration error ends the scan, leaving only what was found so far.
    for (std::filesystem::directory_iterator it(AppPaths::appFolder() / "models", error), end; !error && it != end; it.increment(error)) {
        if (it->path().extension() == ".bin" && it->is_regular_file(error)) models.push_back(it->path());
    }
    if (models.empty()) return std::nullopt;
    // Paths compare lexicographically, so "a.bin" is chosen before "b.bin".
    return *std::min_element(models.begin(), models.end());
}

std::shared_ptr<speech::SpeechRecognizer> makeSystemSpeechRecognizer(const std::string& locale) {
    if (locale != kJapanese) return nullptr;
    if (auto scripted = speech::SpeechRecognizer::make(locale)) return scripted;
    const auto model = speechModelFile();
    if (!model) return nullptr;
    // of() always answers a load, so a refused model still yields a recogniser.
    return std::make_shared<WhisperSpeechRecognizer>(SpeechModelLoad::of(*model));
}

std::shared_ptr<speech::SpeechAuthorization> systemSpeechAuthorization(const std::string& locale) {
    const bool exists = locale == kJapanese && (speech::SpeechRecognizer::make(locale) || speechModelFile());
    return speech::SpeechAuthorization::whenRecognizer(exists);
}

}  // namespace velmarin::platform::recognition
