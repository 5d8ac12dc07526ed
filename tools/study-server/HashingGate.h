#pragma once
// HashingGate: bounds the password hashing the study server does at once. A password's rounds take a
// core for half a second, so hashing for every caller who asks would let a flood of logins take every
// core and keep all other requests waiting. At most `slots` hashes run at a time and at most `queue`
// callers wait for a slot; a caller beyond them is turned away at once (run() answers false) and its
// request answered 503 with a Retry-After, without waiting and without hashing. The HTTP server's other
// workers never wait here: only requests that hash pass the gate.
// Thread safety: any thread.

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>

namespace velmarin::studyserver {

class HashingGate {
public:
    HashingGate(std::size_t slots, std::size_t queue) : slots_(slots == 0 ? 1 : slots), queue_(queue) {}

    // Runs `hash` once a slot is free; false, at once and without running it, when the queue is full.
    bool run(const std::function<void()>& hash);

private:
    const std::size_t slots_;
    const std::size_t queue_;
    std::mutex mutex_;
    std::condition_variable freed_;
    std::size_t running_ = 0;  // guarded by mutex_
    std::size_t waiting_ = 0;  // guarded by mutex_
};

}  // namespace velmarin::studyserver
