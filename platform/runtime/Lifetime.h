#pragma once
// Lifetime: how work an owner started (a coroutine resumed later, a callback posted to the main actor)
// tells whether its owner still lives before it touches it. The owner holds a `Lifetime`; the work
// holds a `Lifetime::Watch` of it and asks `alive()` after each wait, before anything else:
//
//     runtime::Task<void> ExamStore::loadTasks(...) {
//         const auto store = lifetime_.watch();
//         auto reply = co_await fetch;
//         if (!store.alive()) co_return;   // the store is gone: `this` is not touched
//
// A lifetime ends with its owner, or earlier with end() (an owner that stops before it goes, as a
// server does); renew() begins a fresh one for an owner that starts again, and the watches of the old
// one stay ended. A default-constructed Watch watches nothing and is never alive.
// Thread safety: a Watch may be copied and read on any thread; the Lifetime itself belongs to its owner's.

#include <memory>

namespace velmarin::runtime {

class Lifetime {
public:
    class Watch {
    public:
        Watch() = default;
        bool alive() const { return !life_.expired(); }

    private:
        friend class Lifetime;
        explicit Watch(std::weak_ptr<const void> life) : life_(std::move(life)) {}
        std::weak_ptr<const void> life_;
    };

    Lifetime() = default;
    // A copy would share the original's life and outlive it; an owner's lifetime is its own.
    Lifetime(const Lifetime&) = delete;
    Lifetime& operator=(const Lifetime&) = delete;

    Watch watch() const { return Watch(life_); }
    void end() { life_.reset(); }
    void renew() { life_ = std::make_shared<const char>(0); }

private:
    std::shared_ptr<const void> life_ = std::make_shared<const char>(0);
};

}  // namespace velmarin::runtime
