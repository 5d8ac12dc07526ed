/*
 * start picks either an inotify thread, which a pipe can wake, or a polling thread waiting on a
 * condition variable. stop sets stopping_, signals both wake paths, joins the thread and then
 * closes the pipe. Either thread may run check once at start and then calls it only from itself,
 * so checks never overlap.
 */
#include "system/FolderWatcher.h"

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

FolderWatcher::~FolderWatcher() { stop(); }

Expected<FolderWatcher::Mode> FolderWatcher::start(Mode mode) {
    if (auto made = ensureFolder(options_.folder); !made) return tl::unexpected(made.error());
    // Reset so that a watcher stopped earlier can start again.
    stopping_ = false;
    if (mode == Mode::inotify) {
        const std::uint32_t events = IN_CLOSE_WRITE | IN_MOVED_TO | (options_.removals ? IN_MOVED_FROM | IN_DELETE : 0u);
        const int inotify = inotify_init1(IN_CLOEXEC);
        // All three steps must succeed. On any failure errno comes from the step that failed, for
        // the log line, and polling takes over.
        if (inotify >= 0 && inotify_add_watch(inotify, options_.folder.c_str(), events) >= 0 && pipe2(wakePipe_, O_CLOEXEC) == 0) {
            thread_ = std::thread([this, inotify] {
                if (options_.checkAtStart) options_.check();
                watchWithInotify(inotify, wakePipe_[0]);
            });
            return Mode::inotify;
        }
        Log::info(options_.logCategory, std::string("inotify unavailable (") + std::strerror(errno) + "); reading every " +
                                            std::to_string(options_.pollInterval.count()) + " ms instead");
        // On success the watching thread owns this descriptor and closes it as it leaves, so it is
        // closed here only on failure.
        if (inotify >= 0) ::close(inotify);
    }
    thread_ = std::thread([this] {
        if (options_.checkAtStart) options_.check();
        poll();
    });
    return Mode::polling;
}

void FolderWatcher::stop() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    // The pipe exists only in inotify mode. The byte makes the blocking poll return even when no
    // file event arrives.
    if (wakePipe_[1] >= 0) {
        const char byte = 0;
        while (::write(wakePipe_[1], &byte, 1) < 0 && errno == EINTR) {}
    }
    thread_.join();
    // The pipe is closed only after the join, so the thread never polls a closed descriptor.
    for (int& fd : wakePipe_) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

void FolderWatcher::watchWithInotify(int inotify, int wake) {
    alignas(inotify_event) std::array<char, 4096> buffer{};
    while (!stopping_) {
        pollfd fds[2] = {{inotify, POLLIN, 0}, {wake, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            Log::error(options_.logCategory, std::string("watch ended: ") + std::strerror(errno));
            break;
        }
        // A wake byte ends the loop before any pending events are read.
        if (fds[1].revents) break;
        const ssize_t length = ::read(inotify, buffer.data(), buffer.size());
        if (length <= 0) continue;
        bool touched = false;
        // Each record is the inotify_event header followed by `len` name bytes. The aligned buffer
        // keeps every cast on a record boundary.
        for (ssize_t at = 0; at < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
            // Events with no name concern the watched folder itself and are skipped.
            if (event->len && options_.relevant(event->name)) touched = true;
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
        // One check runs per read, however many relevant events that read held.
        if (touched) options_.check();
    }
    ::close(inotify);
}

void FolderWatcher::poll() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        // The predicate returns at once if stop was already requested, and it guards against
        // spurious wakeups.
        wake_.wait_for(lock, options_.pollInterval, [this] { return stopping_.load(); });
        if (stopping_) break;
        // The lock is released around check, so stop can set stopping_ and notify while a check is
        // running.
        lock.unlock();
        options_.check();
        lock.lock();
    }
}

}  // namespace velmarin::platform
