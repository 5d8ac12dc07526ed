/*
 * Sends a widget's reload request to a listener set in this process, or to the file-backed widget
 * center when none is set.
 */
#include "widgets/TimelineReloads.h"

#include <mutex>
#include <utility>

#include "widgets/WidgetCenter.h"

namespace velmarin::widgets {
namespace {

std::mutex reloadsMutex;
std::function<void(const std::string&)> listener;  // Guarded by reloadsMutex.

}  // namespace

void TimelineReloads::setListener(std::function<void(const std::string& kind)> newListener) {
    std::lock_guard lock(reloadsMutex);
    listener = std::move(newListener);
}

void TimelineReloads::reloadTimelines(const std::string& kind) {
    std::function<void(const std::string&)> current;
    {
        std::lock_guard lock(reloadsMutex);
        // The listener is copied under the lock and called outside it, so a listener that calls
        // setListener or reloadTimelines does not deadlock on reloadsMutex.
        current = listener;
    }
    if (current) current(kind);
    else platform::FileWidgetCenter().reloadTimelines(kind);
}

}  // namespace velmarin::widgets
