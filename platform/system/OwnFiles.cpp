/*
 * Opens folders and files so that a symbolic link, a folder of another user or a folder that other
 * users can write is refused, and turns each errno into an Error with a code. openOwnFile first
 * opens the parent through openOwnFolder, which checks owner and mode on the opened descriptor,
 * then opens only the last name relative to that descriptor. FileDescriptor closes whichever
 * descriptor is not handed on. Both functions build their errors through openFailure, so they
 * report a link, a missing path and a full device the same way.
 */
#include "system/OwnFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "system/AtomicFile.h"

namespace velmarin::platform {

namespace fs = std::filesystem;

namespace {

// ELOOP, which O_NOFOLLOW gives for a link in the last step, becomes kForeignCode; ENOENT and
// ENOTDIR become "missing"; ENOSPC and EDQUOT become kNoSpaceCode; any other errno is "io" with
// strerror's text.
tl::unexpected<Error> openFailure(const fs::path& path, int error) {
    if (error == ELOOP) return fail(kForeignCode, path.string() + " is a symbolic link");
    if (error == ENOENT) return fail("missing", path.string() + " does not exist");
    // A file under something that is not a folder does not exist either.
    if (error == ENOTDIR) return fail("missing", path.string() + " is not a folder, or a part of its path is not");
    const bool full = error == ENOSPC || error == EDQUOT;
    return fail(full ? kNoSpaceCode : "io", "cannot open " + path.string() + ": " + std::strerror(error));
}

// Judged on the fstat of the open descriptor, not on the path, so the answer is about the folder
// actually opened. For example, root with mode 0755 passes, root with 0775 fails as writable by
// others, and another uid fails whatever its mode.
Expected<void> trusted(const fs::path& folder, const struct stat& status) {
    if (!S_ISDIR(status.st_mode)) return fail("io", folder.string() + " is not a folder");
    if (status.st_uid == ::geteuid()) return {};
    if (status.st_uid == 0 && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0) return {};
    return fail(kForeignCode, folder.string() + (status.st_uid == 0 ? " can be written by other users"
                                                                    : " belongs to another user"));
}

}  // namespace

// The self check keeps a self-move from closing the descriptor it would then keep. The other side
// is left at -1, so its destructor closes nothing.
FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

FileDescriptor::~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
}

Expected<FileDescriptor> openOwnFolder(const fs::path& folder) {
    // The parent_path of a bare file name is empty, so an empty folder means the current
    // directory.
    const fs::path named = folder.empty() ? fs::path(".") : folder;
    FileDescriptor fd(::open(named.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0) {
        // A link to a folder fails as "not a folder" under O_DIRECTORY | O_NOFOLLOW: tell it as the link.
        struct stat link {};
        // errno is saved before lstat, which may overwrite it.
        const int error = errno;
        if (error == ENOTDIR && ::lstat(named.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) return openFailure(named, ELOOP);
        return openFailure(named, error);
    }
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0) return openFailure(named, errno);
    if (auto checked = trusted(named, status); !checked) return tl::unexpected(checked.error());
    return fd;
}

Expected<FileDescriptor> openOwnFile(const fs::path& file, int flags, mode_t mode) {
    auto folder = openOwnFolder(file.parent_path());
    if (!folder) return tl::unexpected(folder.error());
    // Only the name is looked up, in the folder opened above: the folder cannot be swapped in between.
    FileDescriptor fd(::openat(folder->get(), file.filename().c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode));
    if (fd.get() < 0) return openFailure(file, errno);
    return fd;
}

}  // namespace velmarin::platform
