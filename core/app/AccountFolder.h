#pragma once
// AccountFolder: where each learner's study data lives, so that one learner's data never reaches
// another on a shared machine: "<app folder>/accounts/<e-mail>", the e-mail trimmed of white space, in
// lower case (ASCII), with every byte outside a-z 0-9 _ @ + - and "." (not first) written as %XX, so
// no e-mail names another's folder, "." or "..", or a path;
// before anyone has signed in, "<app folder>/signed-out".
// A folder holds the vault, the review cache, the pending logs, the saved items, the wrong-answer
// book, the explanation cache, the exam history (each under its usual file name) and the settings
// that are the learner's own (streak, daily counts, last sync time) in "settings.json".
// Versions before account folders kept all of it in the app folder itself and in the standard
// defaults store; adoptLegacyStudyData moves it into the folder of the account last signed in.
// Thread safety: functions over the file system; call them on one thread.

#include <filesystem>
#include <string>

#include "system/DefaultsStore.h"

namespace velmarin {

inline constexpr const char* kVaultFileName = "user_vault.sqlite";
inline constexpr const char* kAccountSettingsFileName = "settings.json";

std::filesystem::path accountFolder(const std::string& email);
std::filesystem::path signedOutFolder();

// Moves the study data found in the app folder itself into `folder` (created), and the learner's own
// keys of `standardDefaults` into `accountSettings`. A file whose name `folder` already holds stays
// where it is, logged. Without such data, does nothing.
void adoptLegacyStudyData(const std::filesystem::path& folder, platform::DefaultsStore& standardDefaults,
                          platform::DefaultsStore& accountSettings);

}  // namespace velmarin
