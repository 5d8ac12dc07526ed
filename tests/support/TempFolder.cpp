#include "TempFolder.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace velmarin::testing {

TempFolder::TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "velmarin-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ignored;  // a test that left the folder locked or removed it itself is no failure
    std::filesystem::remove_all(path_, ignored);
}

HomeOverride::HomeOverride() {
    if (const char* previous = std::getenv("VELMARIN_HOME")) previous_ = previous;
    ::setenv("VELMARIN_HOME", folder_.path().c_str(), 1);
}

HomeOverride::~HomeOverride() {
    if (previous_) ::setenv("VELMARIN_HOME", previous_->c_str(), 1);
    else ::unsetenv("VELMARIN_HOME");
}

bool giveToAnotherUser(const std::filesystem::path& path) {
    if (::geteuid() != 0) return false;
    constexpr uid_t kOther = 4242;
    if (::lchown(path.c_str(), kOther, kOther) != 0) throw std::runtime_error("lchown failed: " + path.string());
    if (std::filesystem::is_directory(std::filesystem::symlink_status(path)))
        for (const auto& entry : std::filesystem::recursive_directory_iterator(path))
            if (::lchown(entry.path().c_str(), kOther, kOther) != 0) throw std::runtime_error("lchown failed: " + entry.path().string());
    return true;
}

std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeText(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

}  // namespace velmarin::testing
