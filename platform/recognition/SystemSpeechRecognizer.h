#pragma once
// SystemSpeechRecognizer: the program's recogniser for a locale, as the composition root hands it to
// pronunciation practice. For Japanese: the scripted stand-in when VELMARIN_SPEECH_SCRIPT names a
// script (demonstrations and tests), else the whisper recogniser when a speech model is found, else
// none (the take then says the service is not ready). Other locales have none.
//
// Where a model is looked for (speechModelFile): VELMARIN_SPEECH_MODEL names the file; else the first
// file named *.bin, by name, in the folder models/ of the application's folder (AppPaths).
// A model found but damaged still makes a recogniser: one that is unavailable and says why.
//
// Thread safety: any thread.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "system/speech/SpeechRecognizer.h"

namespace velmarin::platform::recognition {

std::optional<std::filesystem::path> speechModelFile();

std::shared_ptr<speech::SpeechRecognizer> makeSystemSpeechRecognizer(const std::string& locale);

// Authorized when makeSystemSpeechRecognizer would give a recogniser; checks no model.
std::shared_ptr<speech::SpeechAuthorization> systemSpeechAuthorization(const std::string& locale);

}  // namespace velmarin::platform::recognition
