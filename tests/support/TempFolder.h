#pragma once
// TempFolder: a fresh folder under the system's temporary directory, removed with the object.
// HomeOverride additionally points VELMARIN_HOME at it, so the app folder, the app-group folder and
// the defaults file of the code under test all live inside it.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

namespace velmarin::testing {

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

class HomeOverride {
public:
    HomeOverride();
    ~HomeOverride();
    const std::filesystem::path& path() const { return folder_.path(); }

private:
    TempFolder folder_;
    std::optional<std::string> previous_;
};

// Another user, one the password database does not know (uid and gid 4242): tests give it folders and
// run programs as it.
inline constexpr uid_t kAnotherUser = 4242;

// Gives `path` and everything in it to kAnotherUser, as one who made it first in a shared place would
// have it. Only root can: false otherwise, and the caller skips its test.
bool giveToAnotherUser(const std::filesystem::path& path);

// A copy of the program at `executable` that kAnotherUser can run, in a temporary folder of its own that
// anyone may enter, and the folder to run it in: the build itself may stand where only its owner enters
// (root's home, a folder made by `mktemp -d`). Only root can switch users and ask; `unreachable` says why
// that user cannot run the copy (not root, or the temporary directory closed to others too), and the
// caller skips its test with it.
class ProgramForAnotherUser {
public:
    explicit ProgramForAnotherUser(const std::filesystem::path& executable);
    const std::filesystem::path& path() const { return path_; }
    const std::filesystem::path& folder() const { return folder_.path(); }
    const std::string& unreachable() const { return unreachable_; }  // "" when kAnotherUser can run it

private:
    TempFolder folder_;
    std::filesystem::path path_;
    std::string unreachable_;
};

// The text of a file, or "" when it cannot be read.
std::string readText(const std::filesystem::path& path);
void writeText(const std::filesystem::path& path, const std::string& text);

}  // namespace velmarin::testing
