#include "system/AtomicFile.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <sstream>
#include <unistd.h>

#include "system/AppPaths.h"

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
}  // namespace

Expected<void> writeFileAtomically(const fs::path& target, std::string_view bytes) {
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    if (auto made = ensureFolder(folder); !made) return tl::unexpected(made.error());

    std::string temporary = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    // mkstemp creates the file 0600 and it keeps that mode through the rename: these files hold settings,
    // queued reviews and study data, which are the owner's alone.
    int fd = ::mkstemp(temporary.data());
    if (fd < 0) return ioError("cannot create a temporary file for", target);

    if (!writeAll(fd, bytes) || ::fsync(fd) != 0) {
        auto error = ioError("cannot write", target);
        ::close(fd);
        ::unlink(temporary.c_str());
        return error;
    }
    ::close(fd);
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        auto error = ioError("cannot replace", target);
        ::unlink(temporary.c_str());
        return error;
    }
    if (int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}

Expected<std::string> readFile(const fs::path& path) {
    std::error_code error;
    auto status = fs::status(path, error);
    if (status.type() == fs::file_type::not_found) return fail("missing", path.string() + " does not exist");
    if (status.type() != fs::file_type::regular) return fail("io", path.string() + " is not a readable file");
    std::ifstream in(path, std::ios::binary);
    if (!in) return ioError("cannot open", path);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) return ioError("cannot read", path);
    return bytes.str();
}

Expected<fs::path> moveAside(const fs::path& path) {
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
    fs::path aside = path;
    aside += ".corrupt-" + std::to_string(seconds.count());
    std::error_code error;
    fs::rename(path, aside, error);
    if (error) return fail("io", "cannot move " + path.string() + " aside: " + error.message());
    return aside;
}

}  // namespace velmarin::platform
