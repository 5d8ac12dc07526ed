#pragma once
// NotificationCenter: in-process notifications by name, the platform's notification centre. A post
// calls every observer of that name synchronously, on the posting thread, before it returns, with
// the notification's user info (a JSON object, or null for none). An observer that wants the main
// actor hops there itself (runtime::MainActor::post).
// Invariants: an observer removed before a post is not called by it; observers of a name are called
// in the order they were added. Thread safety: any thread; observers run outside the lock, so an
// observer may post, add or remove.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

namespace velmarin::platform {

struct Notification {
    std::string name;
    nlohmann::json userInfo;  // null: no user info
};

class NotificationCenter {
public:
    using Observer = std::function<void(const Notification&)>;

    // The process's default centre.
    static NotificationCenter& defaultCenter();

    std::uint64_t addObserver(std::string name, Observer observer);
    void removeObserver(std::uint64_t id);
    void post(std::string name, nlohmann::json userInfo = nullptr);

private:
    struct Entry {
        std::string name;
        std::shared_ptr<const Observer> observer;
    };
    // Guarded by mutex_.
    std::mutex mutex_;
    std::map<std::uint64_t, Entry> observers_;
    std::uint64_t nextId_ = 1;
};

}  // namespace velmarin::platform
