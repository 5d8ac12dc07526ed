#include "system/OwnerOnlyFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmarin::platform {

Expected<void> prepareOwnerOnlyFile(const std::filesystem::path& path) {
    // O_CREAT's mode is narrowed by the umask, never widened: 0600 or less from the first byte.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return fail("io", "cannot open " + path.string() + ": " + std::strerror(errno));
    struct stat info {};
    bool narrowed = ::fstat(fd, &info) == 0 && ((info.st_mode & 0077) == 0 || ::fchmod(fd, 0600) == 0);
    const int savedErrno = errno;
    ::close(fd);
    if (!narrowed) return fail("io", "cannot make " + path.string() + " owner-only: " + std::strerror(savedErrno));
    return {};
}

}  // namespace velmarin::platform
