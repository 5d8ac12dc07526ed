/*
 * Spawns a program with an argv built from its path and the arguments, stdin reopened on /dev/null
 * and POSIX_SPAWN_SETSID giving it a new session. Its pid then goes to a detached thread that
 * waits for it.
 */
#include "system/DetachedProcess.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <thread>

extern char** environ;

namespace velmarin::platform {

Expected<void> startDetached(const std::filesystem::path& program, const std::vector<std::string>& arguments) {
    const std::string file = program.string();
    // argv[0] is the program as given. The char pointers point into `words`, which must outlive
    // the spawn call.
    std::vector<std::string> words{file};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t child = 0;
    // A name without a slash goes through posix_spawnp and is searched on PATH. Names like
    // "./tool" or "/usr/bin/x" run as written.
    const bool bare = file.find('/') == std::string::npos;
    const int spawned = bare ? posix_spawnp(&child, file.c_str(), &actions, &attributes, argv.data(), environ)
                             : posix_spawn(&child, file.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // The spawn calls return the error number rather than setting errno, hence strerror(spawned).
    if (spawned != 0) return fail("spawn", "cannot start " + file + ": " + std::strerror(spawned));
    // It may run as long as the application does; whoever waits for it keeps it from lingering.
    std::thread([child] {
        int status = 0;
        waitpid(child, &status, 0);
    }).detach();
    return {};
}

}  // namespace velmarin::platform
