#include "system/AtomicFile.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include "system/AppPaths.h"
#include "system/OwnFiles.h"

namespace velmarin::platform {

namespace fs = std::filesystem;

namespace {
tl::unexpected<Error> ioError(const std::string& what, const fs::path& path) {
    const bool full = errno == ENOSPC || errno == EDQUOT;
    return fail(full ? kNoSpaceCode : "io", what + " " + path.string() + ": " + std::strerror(errno));
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(std::size_t(written));
    }
    return true;
}

// A new file ".<name>.<random>" in the folder, made by this call (O_EXCL) and never through a link.
// 0600 from the first byte, a mode it keeps through the rename: these files hold settings, queued
// reviews and study data, which are the owner's alone.
Expected<std::pair<FileDescriptor, std::string>> makeTemporary(const FileDescriptor& folder, const fs::path& target) {
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    thread_local std::mt19937_64 random{std::random_device{}()};
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = "." + target.filename().string() + ".";
        for (int i = 0; i < 8; ++i) name += kDigits[random() % (sizeof kDigits - 1)];
        FileDescriptor fd(::openat(folder.get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (fd.get() >= 0) return std::pair{std::move(fd), std::move(name)};
        if (errno != EEXIST) return ioError("cannot create a temporary file for", target);
    }
    return fail("io", "cannot create a temporary file for " + target.string() + ": every name tried was taken");
}
}  // namespace

Expected<void> writeFileAtomically(const fs::path& target, std::string_view bytes) {
    const fs::path folderPath = target.has_parent_path() ? target.parent_path() : fs::path(".");
    if (auto made = ensureFolder(folderPath); !made) return tl::unexpected(made.error());
    // Every step below works in the folder opened once, so the folder cannot be swapped under it.
    auto folder = openOwnFolder(folderPath);
    if (!folder) return tl::unexpected(folder.error());
    auto temporary = makeTemporary(*folder, target);
    if (!temporary) return tl::unexpected(temporary.error());
    auto& [fd, name] = *temporary;

    if (!writeAll(fd.get(), bytes) || ::fsync(fd.get()) != 0) {
        auto error = ioError("cannot write", target);
        ::unlinkat(folder->get(), name.c_str(), 0);
        return error;
    }
    fd = FileDescriptor(-1);
    // The rename replaces whatever has the target's name (a link too) and never follows it.
    if (::renameat(folder->get(), name.c_str(), folder->get(), target.filename().c_str()) != 0) {
        auto error = ioError("cannot replace", target);
        ::unlinkat(folder->get(), name.c_str(), 0);
        return error;
    }
    ::fsync(folder->get());
    return {};
}

Expected<std::string> readFile(const fs::path& path) {
    // Non-blocking, so that a FIFO in the file's place is refused rather than waited on.
    auto fd = openOwnFile(path, O_RDONLY | O_NONBLOCK);
    if (!fd) return tl::unexpected(fd.error());
    struct stat status {};
    if (::fstat(fd->get(), &status) != 0) return ioError("cannot read", path);
    if (!S_ISREG(status.st_mode)) return fail("io", path.string() + " is not a readable file");
    std::string bytes;
    bytes.reserve(std::size_t(status.st_size));
    char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(fd->get(), buffer, sizeof buffer);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            return ioError("cannot read", path);
        }
        bytes.append(buffer, std::size_t(got));
    }
    return bytes;
}

Expected<fs::path> moveAside(const fs::path& path) {
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
    fs::path aside = path;
    aside += ".corrupt-" + std::to_string(seconds.count());
    std::error_code error;
    fs::rename(path, aside, error);  // a rename moves a link itself, never its target
    if (error) return fail("io", "cannot move " + path.string() + " aside: " + error.message());
    return aside;
}

}  // namespace velmarin::platform
