#pragma once
// AccountLanes: the hashing of logins from devices that have signed in to their account before, one
// lane per account. An account's known devices hash `slots` at a time with at most `queue` waiting,
// and no other account's logins take that room: callers looping logins on their own accounts each fill
// their own lane, never the owner's. A lane lives while a login is in it; at most `accounts` lanes
// live at once, which bounds what all of them hash together (past it, and past a full lane, run()
// answers false at once and the request is answered 503 with a Retry-After).
// Thread safety: any thread.

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace velmarin::studyserver {

class AccountLanes {
public:
    struct Limits {
        std::size_t slots = 1;      // hashes at once in one account's lane
        std::size_t queue = 4;      // callers waiting in one account's lane
        std::size_t accounts = 32;  // lanes at once
    };

    explicit AccountLanes(Limits limits);

    // Runs `hash` once a slot of `account`'s lane is free; false, at once and without running it, when
    // the lane's queue is full or no lane can be opened for it.
    bool run(const std::string& account, const std::function<void()>& hash);

private:
    struct Lane {
        std::size_t running = 0;
        std::size_t waiting = 0;
        std::condition_variable freed;
    };

    const Limits limits_;
    std::mutex mutex_;
    std::unordered_map<std::string, std::unique_ptr<Lane>> lanes_;  // guarded by mutex_
};

}  // namespace velmarin::studyserver
