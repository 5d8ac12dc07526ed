/*
 * Admits a caller to a hashing slot, lets it wait in a bounded queue, or refuses it, counting all
 * of them under one mutex.
 */
#include "HashingGate.h"

namespace velmarin::studyserver {

bool HashingGate::run(const std::function<void()>& hash) {
    {
        std::unique_lock lock(mutex_);
        if (running_ >= slots_) {
            if (waiting_ >= queue_) return false;
            ++waiting_;
            freed_.wait(lock, [this] { return running_ < slots_; });
            --waiting_;
        }
        ++running_;
    }
    // Frees the slot even when hash() throws, then wakes one waiter.
    struct Release {
        HashingGate& gate;
        ~Release() {
            {
                std::lock_guard lock(gate.mutex_);
                --gate.running_;
            }
            gate.freed_.notify_one();
        }
    } release{*this};
    hash();
    return true;
}

}  // namespace velmarin::studyserver
