/*
 * Watches a reload file and reports which timeline kinds to build again. start() reads a baseline,
 * then runs one thread that either waits on inotify events for the file's folder or rereads the
 * file every pollInterval_. Both paths call check(), which compares the file's generations with
 * those last seen and calls onReload_ with either all or the changed kinds. stop() sets stopping_,
 * wakes the thread through the condition variable and the wake pipe, joins it and closes the pipe;
 * the destructor calls stop().
 */
#include "system/widgets/WidgetReloadWatcher.h"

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

WidgetReloadWatcher::WidgetReloadWatcher(std::filesystem::path file, std::function<void(const WidgetReload&)> onReload,
                                         std::chrono::milliseconds pollInterval)
    : file_(std::move(file)), onReload_(std::move(onReload)), pollInterval_(pollInterval) {}

WidgetReloadWatcher::~WidgetReloadWatcher() { stop(); }

Expected<WidgetReloadWatcher::Mode> WidgetReloadWatcher::start(Mode mode) {
    const auto folder = file_.parent_path();
    // The folder must exist before it can be watched.
    if (auto made = ensureFolder(folder); !made) return tl::unexpected(made.error());
    // If the file cannot be read, seen_ keeps its previous value, and the first readable state is
    // compared against that.
    if (auto baseline = readWidgetReloads(file_)) seen_ = *baseline;
    stopping_ = false;

    if (mode == Mode::inotify) {
        // A failure of inotify itself, of its watch or of the pipe falls back to polling. The
        // folder is watched rather than the file, so a file replaced by a rename (IN_MOVED_TO) is
        // still seen.
        const int inotify = inotify_init1(IN_CLOEXEC);
        if (inotify >= 0 && inotify_add_watch(inotify, folder.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO) >= 0 &&
            pipe2(wakePipe_, O_CLOEXEC) == 0) {
            thread_ = std::thread([this, inotify] { watchWithInotify(inotify, wakePipe_[0]); });
            return Mode::inotify;
        }
        Log::info("widgets", std::string("inotify unavailable (") + std::strerror(errno) + "); reading the file every " +
                                 std::to_string(pollInterval_.count()) + " ms");
        // The inotify descriptor is closed here only on fallback; on success the thread owns it
        // and closes it when its loop ends.
        if (inotify >= 0) ::close(inotify);
    }
    thread_ = std::thread([this] { poll(); });
    return Mode::polling;
}

void WidgetReloadWatcher::stop() {
    // A watcher that was never started, or was already stopped and joined, has no thread to end.
    if (!thread_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    // The pipe wakes a thread blocked in ::poll(); the polling thread wakes from the condition
    // variable instead.
    if (wakePipe_[1] >= 0) {
        const char byte = 0;
        // Retries the write while a signal interrupts it.
        while (::write(wakePipe_[1], &byte, 1) < 0 && errno == EINTR) {}
    }
    thread_.join();
    for (int& fd : wakePipe_) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

void WidgetReloadWatcher::watchWithInotify(int inotify, int wake) {
    const std::string name = file_.filename().string();
    // Aligned for inotify_event, because events are read in place from this buffer.
    alignas(inotify_event) std::array<char, 4096> buffer{};
    while (!stopping_) {
        pollfd fds[2] = {{inotify, POLLIN, 0}, {wake, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            Log::error("widgets", std::string("watch ended: ") + std::strerror(errno));
            break;
        }
        // Any activity on the wake end stops the watch before more events are read.
        if (fds[1].revents) break;
        const ssize_t length = ::read(inotify, buffer.data(), buffer.size());
        if (length <= 0) continue;
        bool touched = false;
        // Each event is a header followed by len bytes of name; an event with no name is about the
        // folder itself and is ignored.
        for (ssize_t at = 0; at < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
            if (event->len && name == event->name) touched = true;
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
        // Several events for the file in one read lead to a single check.
        if (touched) check();
    }
    ::close(inotify);
}

void WidgetReloadWatcher::poll() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        // Waits one interval, or less if stop() wakes it. The lock is released around check() so
        // that stop() can take it meanwhile.
        wake_.wait_for(lock, pollInterval_, [this] { return stopping_.load(); });
        if (stopping_) break;
        lock.unlock();
        check();
        lock.lock();
    }
}

void WidgetReloadWatcher::check() {
    auto now = readWidgetReloads(file_);
    if (!now || *now == seen_) return;
    WidgetReload reload;
    // A change in the all generation reports all and skips comparing kinds.
    reload.all = now->all != seen_.all;
    if (!reload.all) {
        // A kind is reported when it is new or its generation differs. For example, seen {a:1,
        // b:2} and now {a:1, b:3, c:1} reports b and c; a kind that vanished from the file is not
        // reported.
        for (const auto& [kind, generation] : now->kinds) {
            auto before = seen_.kinds.find(kind);
            if (before == seen_.kinds.end() || before->second != generation) reload.kinds.push_back(kind);
        }
    }
    seen_ = std::move(*now);
    // seen_ moves on even when nothing is reported, for example when kinds were only removed.
    if (reload.all || !reload.kinds.empty()) onReload_(reload);
}

}  // namespace velmarin::platform
