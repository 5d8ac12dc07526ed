#include "system/UrlOpener.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <string_view>
#include <thread>
#include <vector>

#include "system/AppPaths.h"
#include "system/InstanceChannel.h"

extern char** environ;

namespace velmarin::platform {
namespace {

enum class Delivery { taken, nobodyListens, noAnswer };

// One request on the running instance's channel: "open <url>", answered "ok".
Delivery deliver(const std::filesystem::path& socketPath, const std::string& url) {
    auto answer = InstanceChannel::request(socketPath, "open " + url);
    if (!answer) return answer.error().code == "answer" ? Delivery::noAnswer : Delivery::nobodyListens;
    return *answer == "ok" ? Delivery::taken : Delivery::noAnswer;
}

Expected<void> startProgram(const std::filesystem::path& program, const std::string& url) {
    const std::string file = program.string();
    std::vector<char*> argv{const_cast<char*>(file.c_str()), const_cast<char*>("open"), const_cast<char*>(url.c_str()),
                            nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t child = 0;
    const bool bare = file.find('/') == std::string::npos;
    const int spawned = bare ? posix_spawnp(&child, file.c_str(), &actions, &attributes, argv.data(), environ)
                             : posix_spawn(&child, file.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return fail("spawn", "cannot start " + file + ": " + std::strerror(spawned));
    // It runs as long as the application does; whoever waits for it keeps it from lingering as a zombie.
    std::thread([child] {
        int status = 0;
        waitpid(child, &status, 0);
    }).detach();
    return {};
}

}  // namespace

UrlOpener::Options UrlOpener::defaults(std::filesystem::path program) {
    return {AppPaths::appFolder() / "velmarin.sock", std::move(program)};
}

bool UrlOpener::accepts(const std::string& url) {
    constexpr std::string_view scheme = "velmarin:";
    if (url.size() <= scheme.size() || url.size() > kMaxURLBytes) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
    for (unsigned char c : url)
        if (c < 0x20 || c == 0x7f) return false;
    return true;
}

Expected<void> UrlOpener::open(const std::string& url, const Options& options) {
    if (!accepts(url)) return fail("refused", "only velmarin: links are opened");
    switch (deliver(options.socket, url)) {
        case Delivery::taken: return {};
        case Delivery::noAnswer: return fail("answer", "the running application did not take " + url);
        case Delivery::nobodyListens: break;
    }
    return startProgram(options.program, url);
}

}  // namespace velmarin::platform
