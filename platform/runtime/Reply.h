#pragma once
// Reply<T>: one answer that arrives later through a callback (a permission prompt, a page's answer),
// awaited by one main-actor task. set() may be called from any thread, and only the first call counts;
// the awaiting task resumes on the main actor. Copies share the one answer.
//
//     runtime::Reply<bool> granted;
//     page.ask([granted](bool yes) { granted.set(yes); });
//     bool yes = co_await granted;
//
// A reply that is never set leaves its task suspended: every path that hands one out must set it.
// Thread safety: set() from any thread; awaiting on the main actor.

#include <coroutine>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "runtime/MainActor.h"

namespace velmarin::runtime {

template <class T>
class Reply {
    // Declared first: the awaiter below names it, and it must be complete there.
    struct State {
        std::mutex mutex;
        std::optional<T> value;
        std::coroutine_handle<> waiter;
    };

public:
    Reply() : state_(std::make_shared<State>()) {}

    // The first value wins; later ones are dropped. Returns whether this one counted.
    bool set(T value) const {
        std::coroutine_handle<> waiter;
        {
            std::lock_guard lock(state_->mutex);
            if (state_->value) return false;
            state_->value.emplace(std::move(value));
            waiter = std::exchange(state_->waiter, {});
        }
        if (waiter) MainActor::post([waiter] { waiter.resume(); });
        return true;
    }

    class Awaiter {
    public:
        explicit Awaiter(std::shared_ptr<State> state) : state_(std::move(state)) {}
        bool await_ready() const {
            std::lock_guard lock(state_->mutex);
            return state_->value.has_value();
        }
        bool await_suspend(std::coroutine_handle<> caller) {
            std::lock_guard lock(state_->mutex);
            if (state_->value) return false;
            state_->waiter = caller;
            return true;
        }
        T await_resume() {
            std::lock_guard lock(state_->mutex);
            return *state_->value;
        }

    private:
        std::shared_ptr<State> state_;
    };
    Awaiter operator co_await() const { return Awaiter(state_); }

private:
    std::shared_ptr<State> state_;
};

}  // namespace velmarin::runtime
