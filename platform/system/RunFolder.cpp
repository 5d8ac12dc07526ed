/*
 * Makes one private temporary folder per process and removes the folders earlier runs left behind.
 * runFolder() works under a mutex: it sweeps earlier runs, makes the folder with mkdtemp, then
 * creates and flocks its .lock file; a function-static Held keeps the path and lock descriptor and
 * removes the folder when static objects are destroyed. The sweep counts a run folder as left over
 * when its lock can be taken at once, or when it has no lock file and is over a minute old. It
 * counts an old preview folder as left over when the pid in its name no longer exists.
 */
#include "system/RunFolder.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <mutex>
#include <optional>
#include <string_view>

#include "system/Log.h"

namespace velmarin::platform {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kRunPrefix = "velmarin-run-";
constexpr std::string_view kOldPreviewPrefix = "velmarin-worksheet-";
// A run folder whose lock file is missing may be one being made right now; only an old one is left over.
constexpr std::chrono::minutes kUnlockedAge{1};

// The folder this run made, removed when the program exits.
struct Held {
    fs::path path;
    int lock = -1;
    pid_t owner = 0;
    Held(fs::path p, int fd) : path(std::move(p)), lock(fd), owner(::getpid()) {}
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held() {
        // A forked child inherits this static object, so comparing against the pid recorded at
        // construction keeps a child's exit from deleting the parent's folder.
        if (::getpid() != owner) return;
        std::error_code error;
        fs::remove_all(path, error);
        if (lock >= 0) ::close(lock);
    }
};

bool ownedDirectory(const fs::path& path, struct stat& status) {
    // lstat does not follow links, so a symbolic link named like a run folder is not taken for a
    // directory. Folders of other users are never touched.
    return ::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::getuid();
}

// Whether no running program holds the folder's lock (taking it for a moment tells).
bool abandoned(const fs::path& folder, const struct stat& status) {
    const int fd = ::open((folder / ".lock").c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        const auto age = std::chrono::system_clock::now() - std::chrono::system_clock::from_time_t(status.st_mtime);
        // Any open failure other than ENOENT keeps the folder. A missing lock file counts only
        // when the folder is old: one made 30 s ago is left alone, one made 2 min ago is removed.
        return errno == ENOENT && age > kUnlockedAge;
    }
    // A non-blocking lock that succeeds means no process holds it, and closing the descriptor
    // drops it again.
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

bool processGone(std::string_view pid) {
    int value = 0;
    const auto [end, error] = std::from_chars(pid.data(), pid.data() + pid.size(), value);
    // The name's tail must be a whole positive number, so "12x" or "0" keeps the folder. Signal 0
    // only tests whether the process exists, and EPERM (it exists) also keeps it.
    if (error != std::errc() || end != pid.data() + pid.size() || value <= 0) return false;
    return ::kill(value, 0) != 0 && errno == ESRCH;
}

void removeLeftOver(const fs::path& folder) {
    std::error_code error;
    fs::remove_all(folder, error);
    if (error) Log::error("temporary", "a folder left by an earlier run was not removed: " + folder.string() + ": " + error.message());
}

}  // namespace

fs::path systemTemporaryFolder() {
    std::error_code error;
    fs::path folder = fs::temp_directory_path(error);  // reads $TMPDIR first
    return error ? fs::path("/tmp") : folder;
}

void sweepEarlierRuns() {
    std::error_code error;
    for (fs::directory_iterator entry(systemTemporaryFolder(), error), end; !error && entry != end; entry.increment(error)) {
        const fs::path path = entry->path();
        const std::string name = path.filename().string();
        struct stat status {};
        if (name.starts_with(kRunPrefix)) {
            if (ownedDirectory(path, status) && abandoned(path, status)) removeLeftOver(path);
        } else if (name.starts_with(kOldPreviewPrefix)) {
            if (ownedDirectory(path, status) && processGone(std::string_view(name).substr(kOldPreviewPrefix.size())))
                removeLeftOver(path);
        }
    }
}

Expected<fs::path> runFolder() {
    static std::mutex mutex;
    static std::optional<Held> held;
    std::lock_guard lock(mutex);
    if (held) return held->path;
    sweepEarlierRuns();
    std::string pattern = (systemTemporaryFolder() / (std::string(kRunPrefix) + "XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) return fail("io", "cannot make a temporary folder in " + systemTemporaryFolder().string() + ": " + std::strerror(errno));
    const fs::path folder = pattern;
    const int fd = ::open((folder / ".lock").c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const std::string reason = std::strerror(errno);
        if (fd >= 0) ::close(fd);
        std::error_code ignored;  // the folder is empty but for the lock file; its owner reports the failure
        fs::remove_all(folder, ignored);
        return fail("io", "cannot lock the temporary folder " + folder.string() + ": " + reason);
    }
    held.emplace(folder, fd);
    return folder;
}

}  // namespace velmarin::platform
