/*
 * Hands out hash slots per account. run() takes a slot at once only when no lane is waiting and
 * both bounds allow it; otherwise it queues the caller and calls giveSlots, which gives at most
 * one slot per lane per pass, in turn. The Release guard gives the slot back, passes it on, and
 * drops idle lanes.
 */
#include "AccountLanes.h"

#include <algorithm>

namespace velmarin::studyserver {

// slots and accounts are raised to at least 1 so some hash can always run. A queue of 0 turns away
// every caller that cannot start at once.
AccountLanes::AccountLanes(Limits limits)
    : limits_{std::max<std::size_t>(limits.slots, 1), limits.queue, std::max<std::size_t>(limits.accounts, 1)} {}

void AccountLanes::giveSlots() {
    // Each lane in line is looked at once: one at its own bound waits for its own hash to end.
    for (std::size_t left = line_.size(); left > 0 && hashing_ < limits_.accounts; --left) {
        Lane* lane = line_.front();
        line_.pop_front();
        lane->inLine = false;
        if (lane->running < limits_.slots) {
            ++lane->running;
            ++lane->given;
            ++hashing_;
            lane->turn.notify_one();
        }
        if (lane->waiting > lane->given) {
            line_.push_back(lane);
            lane->inLine = true;
        }
    }
}

bool AccountLanes::run(const std::string& account, const std::function<void()>& hash) {
    std::unique_lock lock(mutex_);
    std::unique_ptr<Lane>& held = lanes_[account];
    if (!held) held = std::make_unique<Lane>();
    Lane& lane = *held;  // stays while anyone runs or waits in it
    // Requiring an empty line keeps a newcomer from overtaking lanes that are already waiting.
    if (line_.empty() && hashing_ < limits_.accounts && lane.running < limits_.slots) {
        ++lane.running;
        ++hashing_;
    } else {
        if (lane.waiting >= limits_.queue) {
            // A lane made just now by lanes_[account] is removed again, so refused callers leave
            // nothing behind.
            if (lane.running == 0 && lane.waiting == 0) lanes_.erase(account);
            return false;
        }
        ++lane.waiting;
        if (!lane.inLine) {
            line_.push_back(&lane);
            lane.inLine = true;
        }
        giveSlots();
        // giveSlots has already counted this caller in running and hashing_, so only given and
        // waiting fall here.
        lane.turn.wait(lock, [&] { return lane.given > 0; });
        --lane.given;
        --lane.waiting;
    }
    lock.unlock();
    struct Release {
        AccountLanes& lanes;
        const std::string& account;
        Lane& lane;
        ~Release() {
            std::lock_guard held(lanes.mutex_);
            --lane.running;
            --lanes.hashing_;
            lanes.giveSlots();
            if (lane.running == 0 && lane.waiting == 0) lanes.lanes_.erase(account);
        }
    } release{*this, account, lane};
    hash();
    return true;
}

}  // namespace velmarin::studyserver
