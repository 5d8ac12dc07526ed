/*
 * Makes and removes temporary folders, points VELMARIN_HOME at one for a test's life, hands files
 * to kAnotherUser, and checks as that user whether a copied program can be run. HomeOverride's
 * folder is built before its constructor body runs, so the variable always names an existing
 * folder, and its destructor puts back the earlier value or unsets it. ProgramForAnotherUser
 * copies the executable into its own folder, opens both to others, then forks a probe that drops
 * to kAnotherUser and reports through its exit status.
 */
#include "TempFolder.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace velmarin::testing {

TempFolder::TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "velmarin-test-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place, which is why pattern is a mutable string
    // whose edited text becomes path_.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ignored;  // a test that left the folder locked or removed it itself is no failure
    std::filesystem::remove_all(path_, ignored);
}

HomeOverride::HomeOverride() {
    // previous_ stays empty when the variable was unset, so the destructor unsets it rather than
    // setting an empty value.
    if (const char* previous = std::getenv("VELMARIN_HOME")) previous_ = previous;
    ::setenv("VELMARIN_HOME", folder_.path().c_str(), 1);
}

HomeOverride::~HomeOverride() {
    if (previous_) ::setenv("VELMARIN_HOME", previous_->c_str(), 1);
    else ::unsetenv("VELMARIN_HOME");
}

bool giveToAnotherUser(const std::filesystem::path& path) {
    if (::geteuid() != 0) return false;
    // lchown changes a symlink itself and never its target, and symlink_status below keeps a link
    // to a directory from being descended into.
    if (::lchown(path.c_str(), kAnotherUser, kAnotherUser) != 0) throw std::runtime_error("lchown failed: " + path.string());
    if (std::filesystem::is_directory(std::filesystem::symlink_status(path)))
        for (const auto& entry : std::filesystem::recursive_directory_iterator(path))
            if (::lchown(entry.path().c_str(), kAnotherUser, kAnotherUser) != 0)
                throw std::runtime_error("lchown failed: " + entry.path().string());
    return true;
}

namespace {

// Why kAnotherUser cannot enter `folder` and run `program` there, asked as that user; "" when it can.
std::string unreachableByAnotherUser(const std::filesystem::path& folder, const std::filesystem::path& program) {
    const pid_t pid = ::fork();
    if (pid < 0) return std::string("fork: ") + std::strerror(errno);
    if (pid == 0) {
        // Groups and gid are dropped before uid, since after setuid the child could no longer
        // change them; exit code 255 tells the parent the switch failed.
        if (::setgroups(0, nullptr) != 0 || ::setgid(kAnotherUser) != 0 || ::setuid(kAnotherUser) != 0) ::_exit(255);
        ::_exit(::chdir(folder.c_str()) == 0 && ::access(program.c_str(), X_OK) == 0 ? 0 : errno);
    }
    int status = 0;
    // A probe ended by a signal counts as not ending.
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return "the probe as uid 4242 did not end";
    const int code = WEXITSTATUS(status);
    if (code == 0) return "";
    if (code == 255) return "cannot switch to uid 4242";
    return "uid 4242 cannot run " + program.string() + ": " + std::strerror(code) +
           " (the temporary directory, TMPDIR, must be open to others)";
}

}  // namespace

ProgramForAnotherUser::ProgramForAnotherUser(const std::filesystem::path& executable)
    : path_(folder_.path() / executable.filename()) {
    namespace fs = std::filesystem;
    if (::geteuid() != 0) {
        unreachable_ = "only root can run a program as another user";
        return;
    }
    // Others need read and search on the folder for chdir and execute on the copy for access with
    // X_OK.
    fs::permissions(folder_.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                        fs::perms::others_read | fs::perms::others_exec);
    fs::copy_file(executable, path_);
    fs::permissions(path_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                               fs::perms::others_exec);
    // An empty string here means the probe entered the folder and could run the copy.
    unreachable_ = unreachableByAnotherUser(folder_.path(), path_);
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
