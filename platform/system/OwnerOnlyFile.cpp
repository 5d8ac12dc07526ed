#include "system/OwnerOnlyFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "system/OwnFiles.h"

namespace velmarin::platform {

Expected<void> prepareOwnerOnlyFile(const std::filesystem::path& path) {
    // O_CREAT's mode is narrowed by the umask, never widened: 0600 or less from the first byte. The
    // mode is changed through the file's own descriptor, never through a link in its place.
    auto fd = openOwnFile(path, O_RDONLY | O_CREAT, 0600);
    if (!fd) return tl::unexpected(fd.error());
    struct stat info {};
    if (::fstat(fd->get(), &info) != 0 || ((info.st_mode & 0077) != 0 && ::fchmod(fd->get(), 0600) != 0))
        return fail("io", "cannot make " + path.string() + " owner-only: " + std::strerror(errno));
    return {};
}

}  // namespace velmarin::platform
