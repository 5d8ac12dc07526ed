#include "AccountLanes.h"

#include <algorithm>

namespace velmarin::studyserver {

AccountLanes::AccountLanes(Limits limits) : limits_{std::max<std::size_t>(limits.slots, 1), limits.queue, limits.accounts} {}

bool AccountLanes::run(const std::string& account, const std::function<void()>& hash) {
    std::unique_lock lock(mutex_);
    auto found = lanes_.find(account);
    if (found == lanes_.end()) {
        if (lanes_.size() >= limits_.accounts) return false;
        found = lanes_.emplace(account, std::make_unique<Lane>()).first;
    }
    Lane& lane = *found->second;  // stays while anyone runs or waits in it
    if (lane.running >= limits_.slots) {
        if (lane.waiting >= limits_.queue) return false;
        ++lane.waiting;
        lane.freed.wait(lock, [&] { return lane.running < limits_.slots; });
        --lane.waiting;
    }
    ++lane.running;
    lock.unlock();
    struct Release {
        AccountLanes& lanes;
        const std::string& account;
        Lane& lane;
        ~Release() {
            std::lock_guard held(lanes.mutex_);
            --lane.running;
            if (lane.running == 0 && lane.waiting == 0) lanes.lanes_.erase(account);
            else lane.freed.notify_one();
        }
    } release{*this, account, lane};
    hash();
    return true;
}

}  // namespace velmarin::studyserver
