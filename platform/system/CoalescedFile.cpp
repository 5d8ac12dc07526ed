#include "system/CoalescedFile.h"

#include <list>
#include <mutex>
#include <optional>

#include "runtime/BackgroundPool.h"
#include "runtime/MainActor.h"
#include "system/AtomicFile.h"
#include "system/Log.h"

namespace velmarin::platform {

struct CoalescedFile::Shared {
    // Constant after construction.
    std::filesystem::path target;
    // Held for a whole write, so writes of the file never overlap; taken before `mutex`.
    std::mutex writing;
    // Guarded by mutex.
    mutable std::mutex mutex;
    std::optional<std::string> waiting;
    bool scheduled = false;
};

namespace {

// Every live file, for flushAll. Never destroyed: files held by other static objects unregister
// during the process's exit.
struct Registry {
    std::mutex mutex;
    std::list<std::weak_ptr<CoalescedFile::Shared>> files;
};
Registry& registry() {
    static auto* made = new Registry;
    return *made;
}

Expected<void> writeWaiting(CoalescedFile::Shared& file) {
    std::lock_guard writing(file.writing);
    std::optional<std::string> contents;
    {
        std::lock_guard lock(file.mutex);
        contents.swap(file.waiting);
        file.scheduled = false;
    }
    if (!contents) return {};
    auto written = writeFileAtomically(file.target, *contents);
    // The contents stay in their owner's memory for this run; the next change writes them again.
    if (!written) Log::error("files", written.error().message);
    return written;
}

}  // namespace

CoalescedFile::CoalescedFile(std::filesystem::path target) : shared_(std::make_shared<Shared>()) {
    shared_->target = std::move(target);
    auto& all = registry();
    std::lock_guard lock(all.mutex);
    all.files.push_back(shared_);
}

CoalescedFile::~CoalescedFile() {
    (void)flush();  // a failure is logged by the write
    auto& all = registry();
    std::lock_guard lock(all.mutex);
    all.files.remove_if([this](const std::weak_ptr<Shared>& file) {
        auto live = file.lock();
        return !live || live == shared_;
    });
}

void CoalescedFile::write(std::string contents) {
    if (!runtime::MainActor::isInstalled()) {
        {
            std::lock_guard lock(shared_->mutex);
            shared_->waiting = std::move(contents);
        }
        (void)flush();
        return;
    }
    {
        std::lock_guard lock(shared_->mutex);
        shared_->waiting = std::move(contents);
        if (shared_->scheduled) return;
        shared_->scheduled = true;
    }
    runtime::MainActor::after(kDelay, [file = std::weak_ptr<Shared>(shared_)] {
        runtime::BackgroundPool::shared().submit([file] {
            if (auto live = file.lock()) (void)writeWaiting(*live);
        });
    });
}

Expected<void> CoalescedFile::flush() { return writeWaiting(*shared_); }

bool CoalescedFile::isWaiting() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->waiting.has_value();
}

void CoalescedFile::flushAll() {
    std::vector<std::shared_ptr<Shared>> files;
    {
        auto& all = registry();
        std::lock_guard lock(all.mutex);
        for (const auto& file : all.files)
            if (auto live = file.lock()) files.push_back(std::move(live));
    }
    for (const auto& file : files) (void)writeWaiting(*file);
}

}  // namespace velmarin::platform
