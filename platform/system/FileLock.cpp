#include "system/FileLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "system/AppPaths.h"

namespace velmarin::platform {

Expected<FileLock> FileLock::acquire(const std::filesystem::path& guardedFile) { return take(guardedFile, LOCK_EX); }

Expected<FileLock> FileLock::tryAcquire(const std::filesystem::path& guardedFile) { return take(guardedFile, LOCK_EX | LOCK_NB); }

Expected<FileLock> FileLock::take(const std::filesystem::path& guardedFile, int operation) {
    if (guardedFile.has_parent_path()) {
        if (auto made = ensureFolder(guardedFile.parent_path()); !made) return tl::unexpected(made.error());
    }
    std::filesystem::path lockPath = guardedFile;
    lockPath += ".lock";
    // Owner only: flock needs no write access, so anyone who could open the file could hold the lock
    // and stall every writer of the guarded file. A lock file made before this rule is narrowed.
    int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return fail("io", "cannot open " + lockPath.string() + ": " + std::strerror(errno));
    struct stat status {};
    if (::fstat(fd, &status) == 0 && (status.st_mode & 077) != 0 && ::fchmod(fd, 0600) != 0) {
        std::string reason = std::strerror(errno);
        ::close(fd);
        return fail("io", "cannot restrict " + lockPath.string() + ": " + reason);
    }
    while (::flock(fd, operation) != 0) {
        if (errno == EINTR) continue;
        const bool held = errno == EWOULDBLOCK;
        std::string reason = std::strerror(errno);
        ::close(fd);
        if (held) return fail("held", lockPath.string() + " is held by another holder");
        return fail("locked", "cannot lock " + lockPath.string() + ": " + reason);
    }
    return FileLock(fd);
}

FileLock::FileLock(FileLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

FileLock::~FileLock() {
    if (fd_ >= 0) {
        ::flock(fd_, LOCK_UN);
        ::close(fd_);
    }
}

}  // namespace velmarin::platform
