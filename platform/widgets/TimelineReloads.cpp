#include "widgets/TimelineReloads.h"

#include <mutex>
#include <utility>

#include "widgets/WidgetCenter.h"

namespace velmarin::widgets {
namespace {

std::mutex mutex;
std::function<void(const std::string&)> listener;  // Guarded by mutex.

}  // namespace

void TimelineReloads::setListener(std::function<void(const std::string& kind)> newListener) {
    std::lock_guard lock(mutex);
    listener = std::move(newListener);
}

void TimelineReloads::reloadTimelines(const std::string& kind) {
    std::function<void(const std::string&)> current;
    {
        std::lock_guard lock(mutex);
        current = listener;
    }
    if (current) current(kind);
    else platform::FileWidgetCenter().reloadTimelines(kind);
}

}  // namespace velmarin::widgets
