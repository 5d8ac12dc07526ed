#include "system/AppPaths.h"

#include <cstdlib>
#include <system_error>

namespace velmarin::platform {

namespace fs = std::filesystem;

namespace {
fs::path root(const char* xdgVariable, const char* fallbackBelowHome) {
    if (const char* home = std::getenv("VELMARIN_HOME"); home && *home) return fs::path(home);
    if (const char* xdg = std::getenv(xdgVariable); xdg && *xdg) return fs::path(xdg);
    const char* home = std::getenv("HOME");
    return fs::path(home && *home ? home : "/tmp") / fallbackBelowHome;
}
}  // namespace

fs::path AppPaths::appFolder() { return root("XDG_DATA_HOME", ".local/share") / "velmarin"; }

fs::path AppPaths::groupFolder() { return appFolder() / "group"; }

fs::path AppPaths::defaultsFile() { return root("XDG_CONFIG_HOME", ".config") / "velmarin" / "defaults.json"; }

Expected<fs::path> ensureFolder(const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return fail("io", "cannot create " + folder.string() + ": " + error.message());
    return folder;
}

Expected<fs::path> AppPaths::ensureAppFolder() { return ensureFolder(appFolder()); }

Expected<fs::path> AppPaths::ensureGroupFolder() { return ensureFolder(groupFolder()); }

}  // namespace velmarin::platform
