#include "system/FileLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "system/AppPaths.h"
#include "system/OwnFiles.h"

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
    // and stall every writer of the guarded file. A lock file made before this rule is narrowed, through
    // its own descriptor: a link planted in its place is refused, never followed to another file.
    auto opened = openOwnFile(lockPath, O_RDWR | O_CREAT, 0600);
    if (!opened) return tl::unexpected(opened.error());
    struct stat status {};
    if (::fstat(opened->get(), &status) == 0 && (status.st_mode & 077) != 0 && ::fchmod(opened->get(), 0600) != 0)
        return fail("io", "cannot restrict " + lockPath.string() + ": " + std::strerror(errno));
    const int fd = opened->release();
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
