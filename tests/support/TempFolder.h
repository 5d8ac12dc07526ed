#pragma once
// TempFolder: a fresh folder under the system's temporary directory, removed with the object.
// HomeOverride additionally points VELMARIN_HOME at it, so the app folder, the app-group folder and
// the defaults file of the code under test all live inside it.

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

// Gives `path` and everything in it to another user (uid and gid 4242), as one who made it first in a
// shared place would have it. Only root can: false otherwise, and the caller skips its test.
bool giveToAnotherUser(const std::filesystem::path& path);

// The text of a file, or "" when it cannot be read.
std::string readText(const std::filesystem::path& path);
void writeText(const std::filesystem::path& path, const std::string& text);

}  // namespace velmarin::testing
