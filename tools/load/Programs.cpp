#include "Programs.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iostream>

extern char** environ;

namespace velmarin::load {

Program startProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& prefix) {
    int out[2];
    if (::pipe(out) != 0) {
        std::cerr << "velmarin-load: no pipe\n";
        std::exit(1);
    }
    std::vector<std::string> environment(env);
    for (char** e = environ; *e; ++e) environment.emplace_back(*e);
    std::vector<char*> args, envp;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    for (const auto& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    args.push_back(nullptr);
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    Program program;
    const int spawned = posix_spawn(&program.pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        std::cerr << "velmarin-load: cannot start " << argv[0] << "\n";
        std::exit(1);
    }
    std::string line;
    char c = 0;
    while (::read(out[0], &c, 1) == 1) {
        if (c != '\n') {
            line += c;
            continue;
        }
        if (line.rfind(prefix, 0) == 0) {
            program.line = line;
            break;
        }
        line.clear();
    }
    // The rest of its output is not read: keep the pipe open so later lines do not end the program.
    if (program.line.empty()) {
        std::cerr << "velmarin-load: " << argv[0] << " ended before printing \"" << prefix << "\"\n";
        std::exit(1);
    }
    return program;
}

void stopProgram(Program& program) {
    if (program.pid <= 0) return;
    ::kill(program.pid, SIGTERM);
    ::waitpid(program.pid, nullptr, 0);
    program.pid = 0;
}

long residentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            long kib = 0;
            status >> kib;
            return kib;
        }
        status.ignore(4096, '\n');
    }
    return 0;
}

}  // namespace velmarin::load
