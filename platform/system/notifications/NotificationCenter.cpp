/*
 * Keeps observers in a map keyed by an id that rises from 1, all under one mutex. A post copies
 * the matching entries out under the lock and then calls them after releasing it, so an observer
 * can post, add or remove without deadlocking on that mutex.
 */
#include "system/notifications/NotificationCenter.h"

#include <vector>

namespace velmarin::platform {

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter center;
    return center;
}

std::uint64_t NotificationCenter::addObserver(std::string name, Observer observer) {
    std::lock_guard lock(mutex_);
    const std::uint64_t id = nextId_++;
    // The callable is held by shared_ptr so the copy taken in post keeps it alive even if
    // removeObserver erases this entry during dispatch.
    observers_.emplace(id, Entry{std::move(name), std::make_shared<const Observer>(std::move(observer))});
    return id;
}

void NotificationCenter::removeObserver(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    observers_.erase(id);
}

void NotificationCenter::post(std::string name, nlohmann::json userInfo) {
    std::vector<std::pair<std::uint64_t, std::shared_ptr<const Observer>>> targets;
    {
        std::lock_guard lock(mutex_);
        // The map is ordered by id, and ids are handed out in rising order, so this gathers the
        // observers in the order they were added.
        for (const auto& [id, entry] : observers_)
            if (entry.name == name) targets.emplace_back(id, entry.observer);
    }
    const Notification notification{std::move(name), std::move(userInfo)};
    for (const auto& [id, observer] : targets) {
        {
            // An earlier observer of this post may have removed this one.
            std::lock_guard lock(mutex_);
            if (!observers_.count(id)) continue;
        }
        (*observer)(notification);
    }
}

}  // namespace velmarin::platform
