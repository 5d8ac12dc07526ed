#pragma once
// DataFolderLock: a study server's hold on its data folder, so that one folder serves one server. Two
// servers on one folder would each keep their own login throttle (a guesser gets each one's free
// failures) and their own view of what is being written. The hold is an advisory lock on the folder
// itself (flock), so taking it creates and changes nothing, and the system lets it go when the server
// ends, however it ends. A second server finds it held and is refused; a hold taken twice in one
// process is refused the same way.
// Thread safety: take() from any thread; a hold is released once, when it goes.

#include <filesystem>

#include "system/Error.h"

namespace velmarin::studyserver {

class DataFolderLock {
public:
    // Code "data-in-use" when another server holds the folder; "io" when it cannot be opened or locked.
    static Expected<DataFolderLock> take(const std::filesystem::path& folder);

    DataFolderLock(DataFolderLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    DataFolderLock& operator=(DataFolderLock&&) = delete;
    DataFolderLock(const DataFolderLock&) = delete;
    ~DataFolderLock();

private:
    explicit DataFolderLock(int fd) : fd_(fd) {}
    int fd_;
};

}  // namespace velmarin::studyserver
