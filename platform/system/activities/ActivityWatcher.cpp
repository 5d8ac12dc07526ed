#include "system/activities/ActivityWatcher.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "system/AppPaths.h"
#include "system/Log.h"

namespace velmarin::platform {

ActivityWatcher::ActivityWatcher(std::filesystem::path groupFolder, std::function<void(std::vector<LiveActivity>)> onChange,
                                 std::chrono::milliseconds pollInterval)
    : center_(std::move(groupFolder)), onChange_(std::move(onChange)), pollInterval_(pollInterval) {}

ActivityWatcher::~ActivityWatcher() { stop(); }

Expected<ActivityWatcher::Mode> ActivityWatcher::start(Mode mode) {
    if (auto made = ensureFolder(center_.folder()); !made) return tl::unexpected(made.error());
    stopping_ = false;
    seen_.reset();
    if (mode == Mode::inotify) {
        const int inotify = inotify_init1(IN_CLOEXEC);
        if (inotify >= 0 &&
            inotify_add_watch(inotify, center_.folder().c_str(), IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE) >= 0 &&
            pipe2(wakePipe_, O_CLOEXEC) == 0) {
            thread_ = std::thread([this, inotify] {
                check();
                watchWithInotify(inotify, wakePipe_[0]);
            });
            return Mode::inotify;
        }
        Log::info("activities", std::string("inotify unavailable (") + std::strerror(errno) + "); reading the folder every " +
                                    std::to_string(pollInterval_.count()) + " ms");
        if (inotify >= 0) ::close(inotify);
    }
    thread_ = std::thread([this] {
        check();
        poll();
    });
    return Mode::polling;
}

void ActivityWatcher::stop() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (wakePipe_[1] >= 0) {
        const char byte = 0;
        while (::write(wakePipe_[1], &byte, 1) < 0 && errno == EINTR) {}
    }
    thread_.join();
    for (int& fd : wakePipe_) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

void ActivityWatcher::watchWithInotify(int inotify, int wake) {
    alignas(inotify_event) std::array<char, 4096> buffer{};
    while (!stopping_) {
        pollfd fds[2] = {{inotify, POLLIN, 0}, {wake, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            Log::error("activities", std::string("watch ended: ") + std::strerror(errno));
            break;
        }
        if (fds[1].revents) break;
        const ssize_t length = ::read(inotify, buffer.data(), buffer.size());
        if (length <= 0) continue;
        bool touched = false;
        for (ssize_t at = 0; at < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
            // Temporary files of atomic writes are not activities; their rename into place is.
            if (event->len && std::string_view(event->name).ends_with(".json")) touched = true;
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
        if (touched) check();
    }
    ::close(inotify);
}

void ActivityWatcher::poll() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        wake_.wait_for(lock, pollInterval_, [this] { return stopping_.load(); });
        if (stopping_) break;
        lock.unlock();
        check();
        lock.lock();
    }
}

void ActivityWatcher::check() {
    auto running = center_.all();
    Seen now;
    for (const auto& activity : running) now.emplace_back(activity.id, activity.state, activity.sequence);
    if (seen_ == now) return;
    seen_ = std::move(now);
    onChange_(std::move(running));
}

}  // namespace velmarin::platform
