#pragma once
// OwnFiles: how the programs open the files they keep (settings, queues, locks, the page's address),
// so that no other user of the machine can hand them a file of theirs.
// - A folder is trusted when it is a real folder (not a symbolic link) owned by this user, or owned by
//   root and writable by nobody else. Any other folder is "foreign": another user who made it first
//   could have put anything in it (a page address with their port and token) or swap what is in it.
// - openOwnFolder opens a trusted folder without following a link in its last step.
// - openOwnFile opens a file inside a trusted folder (openat on the folder's descriptor), never
//   through a symbolic link (O_NOFOLLOW): a link planted in the file's place is refused, so no mode
//   change or write reaches the link's target. A file made here gets `mode` (narrowed by the umask).
// Errors: code "foreign" for an untrusted folder or a link where a file or folder should be; "missing"
// when the file does not exist (and O_CREAT is not asked) or a part of its path is not a folder; else
// "io" (or kNoSpaceCode when the device is full).
// Thread safety: any thread.

#include <sys/types.h>

#include <filesystem>
#include <utility>

#include "system/Error.h"

namespace velmarin::platform {

inline constexpr const char* kForeignCode = "foreign";

// An open descriptor, closed with the object.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor();

    int get() const { return fd_; }
    // Hands the descriptor to the caller, who closes it.
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_ = -1;
};

Expected<FileDescriptor> openOwnFolder(const std::filesystem::path& folder);
Expected<FileDescriptor> openOwnFile(const std::filesystem::path& file, int flags, mode_t mode = 0600);

}  // namespace velmarin::platform
