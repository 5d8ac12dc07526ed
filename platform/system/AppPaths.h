#pragma once
// AppPaths: where Velmarin keeps its files on Linux.
//   app folder        $XDG_DATA_HOME/velmarin          (default ~/.local/share/velmarin)
//   app-group folder  <app folder>/group               (shared with the widget extension)
//   defaults file     $XDG_CONFIG_HOME/velmarin/defaults.json (default ~/.config/velmarin/…)
// VELMARIN_HOME, when set, replaces both XDG roots: <home>/velmarin/… for all three. An XDG variable
// that is not an absolute path is ignored, as the base-directory rules say.
// The home (~) is $HOME, or when that is unset or empty, this user's entry in the password database;
// never a shared place such as the temporary folder. With neither, there is no home: homeFolder()
// answers an error the programs refuse to start on (checkFolders), and the folder calls throw NoHome.
// Folders are created on demand by the ensure… calls, each one it makes with mode 0700 whatever the
// umask; the folder asked for must be a real folder of this user's (OwnFiles: not a link, not another
// user's) that no one else may write in: one found shared (group- or world-writable) or sticky is
// refused, code "foreign", and no folder found is ever narrowed (its parents are left as they are too).
// checkFolders holds the folders that already exist to the same rule. Thread safety: any thread.

#include <filesystem>
#include <stdexcept>
#include <string>

#include "system/Error.h"

namespace velmarin::platform {

struct NoHome : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class AppPaths {
public:
    static Expected<std::filesystem::path> homeFolder();

    static std::filesystem::path appFolder();
    static std::filesystem::path groupFolder();
    static std::filesystem::path defaultsFile();

    static Expected<std::filesystem::path> ensureAppFolder();

    // Before a program uses any of its files: a home is found, and the folders that already exist
    // (the app folder and the defaults file's) are this user's own and shared with no one. The error
    // says what is wrong.
    static Expected<void> checkFolders();
};

Expected<std::filesystem::path> ensureFolder(const std::filesystem::path& folder);

// What a program prints, after its name, when it refuses to start on checkFolders' error (or on its
// own data folder's): "không dùng được thư mục dữ liệu: " and the reason.
std::string unusableFoldersText(const Error& reason);

}  // namespace velmarin::platform
