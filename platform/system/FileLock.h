#pragma once
// FileLock: an exclusive lock shared by processes (flock on "<file>.lock"), held for the life of the
// object, for read-modify-write of a file two processes share (the widget-rating queue). It also
// serialises threads of one process, since each lock opens its own descriptor.
// Thread safety: one object per holder; the constructor blocks until the lock is held.

#include <filesystem>

#include "system/Error.h"

namespace velmarin::platform {

class FileLock {
public:
    static Expected<FileLock> acquire(const std::filesystem::path& guardedFile);
    // The lock if nobody holds it now, else at once the error "held".
    static Expected<FileLock> tryAcquire(const std::filesystem::path& guardedFile);
    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&&) = delete;
    FileLock(const FileLock&) = delete;
    ~FileLock();

private:
    explicit FileLock(int fd) : fd_(fd) {}
    static Expected<FileLock> take(const std::filesystem::path& guardedFile, int operation);
    int fd_ = -1;
};

}  // namespace velmarin::platform
