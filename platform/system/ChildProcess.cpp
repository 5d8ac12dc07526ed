/*
 * Builds an argument vector and an environment, then starts the program with posix_spawn or
 * posix_spawnp and waits for it with waitpid. runToEnd waits on the calling thread. startDetached
 * hands the wait to a detached thread, which then calls onExit. startPiped spawns with stdout
 * duplicated onto a close-on-exec pipe and returns the read end, which endPiped closes after
 * SIGTERM and a wait. Every start goes through spawn, so stdin is always /dev/null.
 */
#include "system/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <thread>

extern char** environ;

namespace velmarin::platform {

namespace {

// How a child is started beside its words: where its output goes, its session, what it adds to the
// starter's environment, and a pipe's write end for its stdout (-1: none).
struct Setup {
    ChildOutput output = ChildOutput::inherited;
    ChildSession session = ChildSession::starters;
    std::vector<std::string> environment{};
    int stdoutTo = -1;
};

Expected<pid_t> spawn(const std::filesystem::path& program, const std::vector<std::string>& arguments, const Setup& setup) {
    const std::string file = program.string();
    // argv[0] is the program as given, followed by the arguments.
    std::vector<std::string> words{file};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // The pointers point into `words`, which is not resized afterwards and lives past the spawn
    // call.
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    // Copied because envp needs non-const char* into strings it can point at.
    std::vector<std::string> added = setup.environment;
    std::vector<char*> envp;
    for (auto& entry : added) envp.push_back(entry.data());
    // The starter's own entries but those the setup gives anew, so every reader sees the given value.
    const auto givenAnew = [&added](std::string_view entry) {
        // Names are compared with their '='; 'PORT=1' and 'PORT=8080' both give 'PORT='. An entry
        // without '=' gives npos+1, which is 0, so an empty name.
        const std::string_view name = entry.substr(0, entry.find('=') + 1);
        for (const std::string& given : added)
            if (std::string_view(given).substr(0, given.find('=') + 1) == name) return true;
        return false;
    };
    for (char** entry = environ; *entry; ++entry)
        if (!givenAnew(*entry)) envp.push_back(*entry);
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (setup.output == ChildOutput::discarded) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    // The dup2 runs in the child after the opens. Both pipe ends are close-on-exec, so the program
    // holds only its duplicated stdout.
    if (setup.stdoutTo >= 0) posix_spawn_file_actions_adddup2(&actions, setup.stdoutTo, STDOUT_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (setup.session == ChildSession::own) posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t child = 0;
    // A name without '/' is searched on PATH; any text with a slash, even 'bin/tool', is used as a
    // path.
    const bool bare = file.find('/') == std::string::npos;
    const int spawned = bare ? posix_spawnp(&child, file.c_str(), &actions, &attributes, argv.data(), envp.data())
                             : posix_spawn(&child, file.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number instead of setting errno.
    if (spawned != 0) return fail("spawn", "cannot start " + file + ": " + std::strerror(spawned));
    return child;
}

bool exitsCleanly(pid_t child) {
    int status = 0;
    // Retries when a signal interrupts the wait; any other failure counts as not clean.
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return false;
    // An end by signal, or any non-zero status, gives false.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

Expected<bool> runToEnd(const std::filesystem::path& program, const std::vector<std::string>& arguments, ChildOutput output) {
    auto child = spawn(program, arguments, Setup{.output = output});
    if (!child) return tl::unexpected(child.error());
    return exitsCleanly(*child);
}

Expected<void> startDetached(const std::filesystem::path& program, const std::vector<std::string>& arguments, ChildOutput output,
                             ChildSession session, std::function<void(bool exitedCleanly)> onExit) {
    auto child = spawn(program, arguments, Setup{.output = output, .session = session});
    if (!child) return tl::unexpected(child.error());
    // The pid and onExit are captured by value, so the detached thread needs nothing from the
    // caller's frame.
    std::thread([child = *child, onExit = std::move(onExit)] {
        const bool clean = exitsCleanly(child);
        if (onExit) onExit(clean);
    }).detach();
    return {};
}

Expected<PipedChild> startPiped(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                                const std::vector<std::string>& environment) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return fail("spawn", std::string("no pipe: ") + std::strerror(errno));
    auto child = spawn(program, arguments, Setup{.environment = environment, .stdoutTo = ends[1]});
    // The starter's write end is closed whether or not the spawn worked, so the reader sees end of
    // file once the child's stdout closes.
    close(ends[1]);
    if (!child) {
        close(ends[0]);
        return tl::unexpected(child.error());
    }
    return PipedChild{*child, ends[0]};
}

void endPiped(PipedChild& child) {
    // A default PipedChild, or one already ended (pid 0), is left alone, so a second call does
    // nothing.
    if (child.pid <= 0) return;
    kill(child.pid, SIGTERM);
    // Reaps the child so that it leaves no zombie; its exit status is ignored.
    exitsCleanly(child.pid);
    close(child.output);
    child = {};
}

}  // namespace velmarin::platform
