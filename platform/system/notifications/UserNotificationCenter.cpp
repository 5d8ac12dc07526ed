#include "system/notifications/UserNotificationCenter.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>

#include "system/Log.h"

extern char** environ;

namespace velmarin::platform {

namespace {

// Runs a program (no shell) and answers its standard output, or nothing when it could not run or
// did not exit with 0.
std::optional<std::string> runProgram(std::vector<std::string> argv) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (auto& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    if (spawned != 0) {
        close(pipeEnds[0]);
        return std::nullopt;
    }
    std::string out;
    std::array<char, 512> buffer;
    for (ssize_t n; (n = read(pipeEnds[0], buffer.data(), buffer.size())) > 0;) out.append(buffer.data(), n);
    close(pipeEnds[0]);
    int status = 0;
    if (waitpid(child, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return out;
}

class DesktopUserNotificationCenter final : public UserNotificationCenter {
public:
    AuthorizationStatus authorizationStatus() override {
        return serviceRuns() ? AuthorizationStatus::authorized : AuthorizationStatus::denied;
    }
    Expected<bool> requestAuthorization(AuthorizationOptions) override { return serviceRuns(); }

private:
    // Whether a desktop notification service owns its name on the session bus.
    static bool serviceRuns() {
        if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
            Log::debug("notifications", "no session bus: desktop notifications unavailable");
            return false;
        }
        auto answer = runProgram({"gdbus", "call", "--session", "--timeout", "2", "--dest", "org.freedesktop.DBus",
                                  "--object-path", "/org/freedesktop/DBus", "--method",
                                  "org.freedesktop.DBus.NameHasOwner", "org.freedesktop.Notifications"});
        const bool runs = answer && answer->find("true") != std::string::npos;
        if (!runs) Log::debug("notifications", "no desktop notification service on the session bus");
        return runs;
    }
};

std::mutex currentMutex;
std::shared_ptr<UserNotificationCenter> currentCenter;  // Guarded by currentMutex.

}  // namespace

std::shared_ptr<UserNotificationCenter> makeDesktopUserNotificationCenter() {
    return std::make_shared<DesktopUserNotificationCenter>();
}

std::shared_ptr<UserNotificationCenter> UserNotificationCenter::current() {
    std::lock_guard lock(currentMutex);
    if (!currentCenter) currentCenter = makeDesktopUserNotificationCenter();
    return currentCenter;
}

void UserNotificationCenter::setCurrent(std::shared_ptr<UserNotificationCenter> center) {
    std::lock_guard lock(currentMutex);
    currentCenter = std::move(center);
}

AuthorizationStatus RecordingUserNotificationCenter::authorizationStatus() {
    std::lock_guard lock(mutex_);
    return status_;
}

Expected<bool> RecordingUserNotificationCenter::requestAuthorization(AuthorizationOptions options) {
    std::lock_guard lock(mutex_);
    requests_.push_back(options);
    if (failure_) return tl::unexpected(Error{"notifications", *failure_});
    if (status_ == AuthorizationStatus::notDetermined) {
        ++prompts_;
        status_ = promptAnswer_ ? AuthorizationStatus::authorized : AuthorizationStatus::denied;
    }
    return status_ == AuthorizationStatus::authorized;
}

void RecordingUserNotificationCenter::setStatus(AuthorizationStatus status) {
    std::lock_guard lock(mutex_);
    status_ = status;
}

void RecordingUserNotificationCenter::setPromptAnswer(bool granted) {
    std::lock_guard lock(mutex_);
    promptAnswer_ = granted;
}

void RecordingUserNotificationCenter::failRequests(std::optional<std::string> message) {
    std::lock_guard lock(mutex_);
    failure_ = std::move(message);
}

std::vector<AuthorizationOptions> RecordingUserNotificationCenter::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

int RecordingUserNotificationCenter::prompts() const {
    std::lock_guard lock(mutex_);
    return prompts_;
}

}  // namespace velmarin::platform
