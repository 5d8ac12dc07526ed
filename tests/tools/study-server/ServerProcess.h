#pragma once
// The study server's executable (or a program that starts it) run as a child process: its standard
// output is read up to its first line, "port N" once it listens (or why it does not), and the process
// is stopped with SIGTERM and waited for when the object goes.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

namespace velmarin::testing {

class ServerProcess {
public:
    // `program` is looked up in PATH; `argv` ends without the null entry; `envp` ends with it.
    ServerProcess(const std::string& program, std::vector<const char*> argv, char** envp) {
        int out[2];
        if (::pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        argv.push_back(nullptr);
        started_ = posix_spawnp(&pid_, program.c_str(), &actions, nullptr, const_cast<char**>(argv.data()), envp) == 0;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        if (started_) {
            char c = 0;
            while (::read(out[0], &c, 1) == 1 && c != '\n') firstLine_ += c;
        }
        ::close(out[0]);
    }
    ~ServerProcess() { stop(); }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    bool started() const { return started_; }
    pid_t pid() const { return pid_; }
    const std::string& firstLine() const { return firstLine_; }
    // The port of its "port N" line; 0 when the line says something else.
    int port() const { return firstLine_.rfind("port ", 0) == 0 ? std::stoi(firstLine_.substr(5)) : 0; }

    // SIGTERM, then the exit status as waitpid gives it (-1 when it was not running).
    int stop() {
        if (!started_ || pid_ <= 0) return -1;
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = 0;
        return status;
    }

    // SIGTERM; whether the process ended within `wait` (else it is killed).
    bool stopWithin(std::chrono::milliseconds wait) {
        if (!started_ || pid_ <= 0) return false;
        ::kill(pid_, SIGTERM);
        const auto until = std::chrono::steady_clock::now() + wait;
        int status = 0;
        while (std::chrono::steady_clock::now() < until) {
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = 0;
                return true;
            }
            ::usleep(10'000);
        }
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        pid_ = 0;
        return false;
    }

private:
    pid_t pid_ = 0;
    bool started_ = false;
    std::string firstLine_;
};

}  // namespace velmarin::testing
