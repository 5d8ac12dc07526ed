#include "system/BrowserOpener.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <iostream>
#include <thread>
#include <vector>

extern char** environ;

namespace velmarin::platform {

void openInBrowser(const std::string& url, const std::string& program) {
    std::vector<char*> args{const_cast<char*>("xdg-open"), const_cast<char*>(url.c_str()), nullptr};
    pid_t child = 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawnp(&child, "xdg-open", &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        std::cerr << program << ": không có trình mở của màn hình nền (xdg-open); hãy mở địa chỉ này trong trình duyệt: " << url << "\n";
        return;
    }
    std::thread([child, program, url] {
        int status = 0;
        if (waitpid(child, &status, 0) == child && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
            std::cerr << program << ": xdg-open không mở được trình duyệt; hãy mở địa chỉ này trong trình duyệt: " << url << std::endl;
    }).detach();
}

}  // namespace velmarin::platform
