/*
 * Takes an exclusive, non-blocking flock on a descriptor of the folder itself and keeps that
 * descriptor open while the hold lives; closing it in the destructor releases the lock.
 */
#include "DataFolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace velmarin::studyserver {

Expected<DataFolderLock> DataFolderLock::take(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return fail("io", "cannot open the data folder " + folder.string() + ": " + std::strerror(errno));
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // errno is saved before close(), which may change it, so the refusal reports why the lock
        // failed.
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return fail("data-in-use", "the data folder " + folder.string() + " is in use by another study server");
        return fail("io", "cannot lock the data folder " + folder.string() + ": " + std::strerror(error));
    }
    return DataFolderLock(fd);
}

DataFolderLock::~DataFolderLock() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace velmarin::studyserver
