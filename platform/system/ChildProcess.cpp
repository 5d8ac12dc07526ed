#include "system/ChildProcess.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

namespace velmarin::platform {

namespace {

Expected<pid_t> spawn(const std::filesystem::path& program, const std::vector<std::string>& arguments, ChildOutput output,
                      ChildSession session) {
    const std::string file = program.string();
    std::vector<std::string> words{file};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (output == ChildOutput::discarded) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (session == ChildSession::own) posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t child = 0;
    const bool bare = file.find('/') == std::string::npos;
    const int spawned = bare ? posix_spawnp(&child, file.c_str(), &actions, &attributes, argv.data(), environ)
                             : posix_spawn(&child, file.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return fail("spawn", "cannot start " + file + ": " + std::strerror(spawned));
    return child;
}

bool exitsCleanly(pid_t child) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

Expected<bool> runToEnd(const std::filesystem::path& program, const std::vector<std::string>& arguments, ChildOutput output) {
    auto child = spawn(program, arguments, output, ChildSession::starters);
    if (!child) return tl::unexpected(child.error());
    return exitsCleanly(*child);
}

Expected<void> startDetached(const std::filesystem::path& program, const std::vector<std::string>& arguments, ChildOutput output,
                             ChildSession session, std::function<void(bool exitedCleanly)> onExit) {
    auto child = spawn(program, arguments, output, session);
    if (!child) return tl::unexpected(child.error());
    std::thread([child = *child, onExit = std::move(onExit)] {
        const bool clean = exitsCleanly(child);
        if (onExit) onExit(clean);
    }).detach();
    return {};
}

}  // namespace velmarin::platform
