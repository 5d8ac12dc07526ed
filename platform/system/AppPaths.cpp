#include "system/AppPaths.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "system/Log.h"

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
    // mkdir's mode passes through the umask (0777 under umask 000 would let every user read a learner's
    // study data and the account folders' names, which are e-mail addresses), so each folder made here
    // is set to 0700 afterwards.
    fs::path made;
    for (const fs::path& part : folder) {
        if (part.empty()) continue;
        made /= part;
        if (::mkdir(made.c_str(), 0700) == 0) {
            if (::chmod(made.c_str(), 0700) != 0) return fail("io", "cannot narrow " + made.string() + ": " + std::strerror(errno));
        } else if (errno != EEXIST) {
            return fail("io", "cannot create " + made.string() + ": " + std::strerror(errno));
        }
    }
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
        return fail("io", "cannot create " + folder.string() + ": not a folder");
    // A folder made before this rule, or by another program's umask, is narrowed to its owner.
    if ((status.st_mode & 077) != 0 && ::chmod(folder.c_str(), status.st_mode & 0700) != 0)
        Log::error("paths", "cannot narrow " + folder.string() + ": " + std::strerror(errno));
    return folder;
}

Expected<fs::path> AppPaths::ensureAppFolder() { return ensureFolder(appFolder()); }

}  // namespace velmarin::platform
