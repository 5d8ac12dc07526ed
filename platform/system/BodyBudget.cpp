/*
 * Keeps the budget under one mutex: grow charges only the growth over what a charge already holds,
 * release subtracts exactly what the charge records, and trimDue reports once when every large
 * charge released since the last trim is gone.
 */
#include "system/BodyBudget.h"

namespace velmarin::platform {

bool BodyBudget::grow(Charge& charge, const std::string& client, std::size_t bytes) {
    // Growing to an equal or smaller size succeeds without touching the totals.
    if (bytes <= charge.bytes) return true;
    const std::size_t more = bytes - charge.bytes;
    const bool large = bytes > limits_.smallBody;
    std::lock_guard lock(mutex_);
    if (held_ + more > limits_.total) return false;
    if (large) {
        // A charge turning large brings its earlier bytes into the large share: growing 60 KiB to
        // 70 KiB past a 64 KiB smallBody adds 70 KiB to largeHeld_ but 10 KiB to held_.
        const std::size_t largeMore = charge.large ? more : bytes;
        if (largeHeld_ + largeMore > limits_.total / 2) return false;
        if (!charge.large) {
            const auto found = largeByClient_.find(client);
            if ((found == largeByClient_.end() ? 0 : found->second) >= limits_.largePerClient) return false;
            ++largeByClient_[client];
        }
        largeHeld_ += largeMore;
        charge.large = true;
    }
    held_ += more;
    charge.bytes = bytes;
    return true;
}

void BodyBudget::release(Charge& charge, const std::string& client) {
    if (charge.bytes == 0) return;
    std::lock_guard lock(mutex_);
    held_ -= charge.bytes;
    if (charge.large) {
        largeHeld_ -= charge.bytes;
        largeReleased_ += charge.bytes;
        auto found = largeByClient_.find(client);
        if (found != largeByClient_.end() && --found->second == 0) largeByClient_.erase(found);
    }
    charge = {};
}

bool BodyBudget::trimDue() {
    std::lock_guard lock(mutex_);
    if (largeReleased_ == 0 || largeHeld_ > 0) return false;
    largeReleased_ = 0;
    return true;
}

std::size_t BodyBudget::held() const {
    std::lock_guard lock(mutex_);
    return held_;
}

}  // namespace velmarin::platform
