#pragma once
// AccountFolder: where each learner's study data lives, so that one learner's data never reaches
// another on a shared machine: "<app folder>/accounts/<e-mail>", the e-mail trimmed of white space
// (Unicode's: an ideographic space too), in lower case (ASCII), with every byte outside a-z 0-9 _ @ +
// - and "." (not first) written as %XX, so no e-mail names another's folder, "." or "..", or a path;
// before anyone has signed in, "<app folder>/signed-out".
// A folder holds the vault, the review cache, the pending logs, the saved items, the wrong-answer
// book, the explanation cache, the exam history, the saved items' search index (each under its usual
// file name) and the settings that are the learner's own (streak, daily counts, last sync time) in
// "settings.json".
// Versions before account folders kept all of it in the app folder itself and in the standard
// defaults store; adoptLegacyStudyData moves it into the folder of the account last signed in.
// Thread safety: functions over the file system; call them on one thread.

#include <filesystem>
#include <string>

#include "system/DefaultsStore.h"

namespace velmarin {

inline constexpr const char* kVaultFileName = "user_vault.sqlite";
inline constexpr const char* kAccountSettingsFileName = "settings.json";
inline constexpr const char* kSearchIndexFileName = "search_index.json";
// Where the e-mail of the last successful sign-in is kept (AppModel::kEmailKey).
inline constexpr const char* kLastEmailKey = "velmarin_email";

std::filesystem::path accountFolder(const std::string& email);
std::filesystem::path signedOutFolder();
// The folder the application opens at start: the account last signed in (its e-mail under
// kLastEmailKey in `defaults`), else the signed-out folder. Other programs (`velmarin search`) read
// the open learner's files through it.
std::filesystem::path startFolder(const platform::DefaultsStore& defaults);
// The name under which the shared files of the app group record the account they were written for:
// the account's folder name; "" for no account (the signed-out folder).
std::string accountTag(const std::filesystem::path& studyFolder);

// Moves the study data found in the app folder itself into `folder` (created), and the learner's own
// keys of `standardDefaults` into `accountSettings`. A file whose name `folder` already holds stays
// where it is, logged. Without such data, does nothing.
void adoptLegacyStudyData(const std::filesystem::path& folder, platform::DefaultsStore& standardDefaults,
                          platform::DefaultsStore& accountSettings);

}  // namespace velmarin
