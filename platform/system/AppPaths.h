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
// user's, code "foreign" otherwise) and is narrowed to its owner when it exists wider (its parents that
// already exist are left as they are). Thread safety: any thread.

#include <filesystem>
#include <stdexcept>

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
    // (the app folder and the defaults file's) are this user's own. The error says what is wrong.
    static Expected<void> checkFolders();
};

Expected<std::filesystem::path> ensureFolder(const std::filesystem::path& folder);

}  // namespace velmarin::platform
