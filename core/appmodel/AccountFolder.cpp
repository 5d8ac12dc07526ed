/*
 * Maps a learner's e-mail to a study folder under the app folder, and moves study data left from
 * before account folders existed. folderName reduces the e-mail to a single path component.
 * accountFolder, startFolder and accountTag build on it, so an account's tag is its folder name.
 * adoptLegacyStudyData first moves the known study files from the app folder into the target
 * folder. It then moves the learner's own keys from the standard defaults into the account
 * settings.
 */
#include "appmodel/AccountFolder.h"

#include <array>
#include <system_error>
#include <vector>

#include "stores/SyncStore.h"
#include "system/AppPaths.h"
#include "system/Log.h"
#include "system/TextEscaping.h"
#include "system/Trimming.h"

namespace velmarin {

namespace fs = std::filesystem;

namespace {
constexpr const char* kAccountFolderLog = "accounts";

// The vault's journal files go with it: without them the vault may lose its last transactions.
constexpr std::array kStudyFiles{
    "user_vault.sqlite", "user_vault.sqlite-wal", "user_vault.sqlite-shm", "review_cache.json",
    "pending_sync.json", "saved-items.json", "wrong-answers.json", "explain_cache.json", "exam_history.json",
};

// The standard store's keys that are the learner's own: the streak, the daily counts, the last sync.
constexpr std::array kLearnerKeyPrefixes{
    "velmarin_streak_days", "velmarin_streak_freeze_count", "velmarin_last_study_date", "velmarin_daily_goal",
    "velmarin_daily_cards_", SyncStore::kLastSyncedAtKey,
};

// Trimmed and in lower case: the same account, typed another way, is the same folder.
std::string folderName(const std::string& email) {
    std::string lowered(platform::trimmedWhiteSpace(email));
    // Lowers ASCII letters only; the bytes of other characters pass unchanged to percent-encoding.
    for (char& c : lowered)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    std::string name = platform::percentEncode(lowered, "_@+-.");
    // For example, ".bob@x" becomes "%2Ebob@x".
    if (!name.empty() && name.front() == '.') name.replace(0, 1, "%2E");  // never hidden, never "." or ".."
    // A lone "%" can never come from encoding, which always writes three characters per escaped
    // byte, so it matches no real e-mail's folder.
    return name.empty() ? "%" : name;  // an empty e-mail still gets a folder of its own
}
}  // namespace

fs::path accountFolder(const std::string& email) {
    return platform::AppPaths::appFolder() / "accounts" / folderName(email);
}

fs::path signedOutFolder() { return platform::AppPaths::appFolder() / "signed-out"; }

fs::path startFolder(const platform::DefaultsStore& defaults) {
    const auto lastEmail = defaults.string(kLastEmailKey);
    // With no e-mail recorded, nobody has signed in yet, so the program starts in the signed-out
    // folder.
    return lastEmail ? accountFolder(*lastEmail) : signedOutFolder();
}

std::string accountTag(const fs::path& studyFolder) {
    // Compares paths as written, so the tag is empty only for the exact signed-out path.
    if (studyFolder == signedOutFolder()) return "";
    return studyFolder.filename().string();
}

void adoptLegacyStudyData(const fs::path& folder, platform::DefaultsStore& standardDefaults,
                          platform::DefaultsStore& accountSettings) {
    const fs::path app = platform::AppPaths::appFolder();
    std::vector<const char*> found;
    // Collects the files first, so the folder is created only when there is something to move.
    for (const char* name : kStudyFiles)
        if (fs::exists(app / name)) found.push_back(name);
    if (!found.empty()) {
        // Returning here also skips the key move below, so the keys stay in the standard store.
        if (auto made = platform::ensureFolder(folder); !made) {
            platform::Log::error(kAccountFolderLog, "study data left in the app folder: " + made.error().message);
            return;
        }
        // Each rename overwrites this code, so each file's failure is logged on its own.
        std::error_code error;
        for (const char* name : found) {
            // An existing file in the account folder is never overwritten.
            if (fs::exists(folder / name)) {
                platform::Log::error(kAccountFolderLog, std::string(name) + " left in the app folder: " +
                                                       folder.string() + " has its own");
                continue;
            }
            fs::rename(app / name, folder / name, error);
            if (error) platform::Log::error(kAccountFolderLog, std::string(name) + " not moved: " + error.message());
        }
        platform::Log::info(kAccountFolderLog, "study data from before account folders moved to " + folder.string());
    }
    for (const char* prefix : kLearnerKeyPrefixes) {
        // A prefix such as "velmarin_daily_cards_" matches every key that starts with it. The
        // standard key is removed whether or not it was copied.
        for (const std::string& key : standardDefaults.keys(prefix)) {
            // If the account settings already hold the key, their value wins.
            if (auto value = standardDefaults.value(key); value && !accountSettings.contains(key))
                accountSettings.set(key, *value);
            standardDefaults.remove(key);
        }
    }
}

}  // namespace velmarin
