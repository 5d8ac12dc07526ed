#include "system/AppPaths.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "system/OwnFiles.h"

namespace velmarin::platform {

namespace fs = std::filesystem;

namespace {

std::optional<fs::path> absoluteVariable(const char* name) {
    const char* value = std::getenv(name);
    if (!value || *value != '/') return std::nullopt;
    return fs::path(value);
}

fs::path root(const char* xdgVariable, const char* fallbackBelowHome) {
    if (const char* home = std::getenv("VELMARIN_HOME"); home && *home) return fs::path(home);
    if (auto xdg = absoluteVariable(xdgVariable)) return *xdg;
    auto home = AppPaths::homeFolder();
    if (!home) throw NoHome(home.error().message);
    return *home / fallbackBelowHome;
}

}  // namespace

Expected<fs::path> AppPaths::homeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home);
    // Started without HOME (a service, `env -i`): the password database knows this user's home.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? std::size_t(size) : 16384);
    passwd entry {};
    passwd* found = nullptr;
    int error = 0;
    while ((error = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE && buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    if (found && found->pw_dir && *found->pw_dir == '/') return fs::path(found->pw_dir);
    return fail("no-home", "HOME is not set and the password database has no home for user " + std::to_string(::getuid()) +
                               (error ? std::string(": ") + std::strerror(error) : std::string()));
}

fs::path AppPaths::appFolder() { return root("XDG_DATA_HOME", ".local/share") / "velmarin"; }

fs::path AppPaths::groupFolder() { return appFolder() / "group"; }

fs::path AppPaths::defaultsFile() { return root("XDG_CONFIG_HOME", ".config") / "velmarin" / "defaults.json"; }

namespace {

// A folder this program did not make is used only when no one else may write in it: a shared or sticky
// one (a temporary folder given by mistake) is refused, never narrowed, which would close it to every
// other user of the machine.
Expected<void> unshared(const fs::path& folder, int descriptor) {
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) return fail("io", "cannot read " + folder.string() + ": " + std::strerror(errno));
    if ((status.st_mode & (S_IWGRP | S_IWOTH | S_ISVTX)) == 0) return {};
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(status.st_mode & 07777));
    return fail(kForeignCode, folder.string() + " is shared with other users (mode " + mode + "); give a folder of your own");
}

}  // namespace

Expected<void> AppPaths::checkFolders() {
    try {
        for (const fs::path& folder : {appFolder(), defaultsFile().parent_path()}) {
            auto opened = openOwnFolder(folder);
            if (!opened && opened.error().code == "missing") continue;
            if (!opened) return tl::unexpected(opened.error());
            if (auto own = unshared(folder, opened->get()); !own) return own;
        }
    } catch (const NoHome& error) {
        return fail("no-home", error.what());
    }
    return {};
}

Expected<fs::path> ensureFolder(const fs::path& folder) {
    // mkdir's mode passes through the umask (0777 under umask 000 would let every user read a learner's
    // study data and the account folders' names, which are e-mail addresses), so each folder made here
    // is set to 0700 afterwards, through its descriptor.
    fs::path made;
    bool madeHere = false;
    for (const fs::path& part : folder) {
        if (part.empty()) continue;
        made /= part;
        madeHere = ::mkdir(made.c_str(), 0700) == 0;
        if (madeHere) {
            auto opened = openOwnFolder(made);
            if (!opened) return tl::unexpected(opened.error());
            if (::fchmod(opened->get(), 0700) != 0) return fail("io", "cannot narrow " + made.string() + ": " + std::strerror(errno));
        } else if (errno != EEXIST) {
            return fail("io", "cannot create " + made.string() + ": " + std::strerror(errno));
        }
    }
    // Another user's folder (one they made first in a shared place) or a link is never used.
    auto opened = openOwnFolder(folder);
    if (!opened) return tl::unexpected(opened.error());
    if (!madeHere) {
        if (auto own = unshared(folder, opened->get()); !own) return tl::unexpected(own.error());
    }
    return folder;
}

std::string unusableFoldersText(const Error& reason) { return "không dùng được thư mục dữ liệu: " + reason.message; }

Expected<fs::path> AppPaths::ensureAppFolder() { return ensureFolder(appFolder()); }

}  // namespace velmarin::platform
