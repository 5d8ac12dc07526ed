#pragma once
// AppPaths: where Velmarin keeps its files on Linux.
//   app folder        $XDG_DATA_HOME/velmarin          (default ~/.local/share/velmarin)
//   app-group folder  <app folder>/group               (shared with the widget extension)
//   defaults file     $XDG_CONFIG_HOME/velmarin/defaults.json (default ~/.config/velmarin/…)
// VELMARIN_HOME, when set, replaces both XDG roots: <home>/velmarin/… for all three.
// Folders are created on demand by the ensure… calls, each one it makes with mode 0700 whatever the
// umask; the folder asked for is narrowed to its owner when it already exists wider (its parents that
// already exist are left as they are). Thread safety: any thread.

#include <filesystem>

#include "system/Error.h"

namespace velmarin::platform {

class AppPaths {
public:
    static std::filesystem::path appFolder();
    static std::filesystem::path groupFolder();
    static std::filesystem::path defaultsFile();

    static Expected<std::filesystem::path> ensureAppFolder();
};

Expected<std::filesystem::path> ensureFolder(const std::filesystem::path& folder);

}  // namespace velmarin::platform
