#pragma once
// Task<T>: a coroutine that runs on the main actor, for work that waits on the pool or on time and
// reads top-down:
//
//     runtime::Task<void> AppModel::syncNow() {
//         auto push = runtime::onBackground([api = api_, request] { return api->syncPush(request); });
//         auto reply = co_await push;  // back on the main actor here
//         if (!reply) co_return;
//         ...
//     }
//     runtime::spawn(model.syncNow());
//
// A Task starts when awaited or spawned. spawn() starts it on the main actor's next turn and lets it
// finish on its own; an exception escaping a spawned task is logged. A spawned task still waiting when
// the main actor's loop ends is ended there (RunLoop::end destroys its frame), and with it every task
// it awaits: a task never outlives the program's loop, nor keeps what it holds from being freed.
// onBackground(fn) runs fn on the background pool and resumes the task on the main actor with fn's
// result (a task ended meanwhile is not resumed: fn and its result are dropped once fn returns);
// sleepFor(d) resumes after d of the main actor's continuous clock. Cancellation is cooperative: pass a CancellationToken and read it
// after each await. A task's frame must not outlive the objects its body uses: capture what the
// background part needs by value, and hold models that may go away weakly.
// Name the awaiter before awaiting it, as above: g++ 12 destroys temporaries that own resources (a
// lambda's captures, a functor's members) twice when they appear inside a co_await expression, so
// a BackgroundJob only awaits as a named object and `co_await onBackground(...)` does not compile.
// Main actor only (but for the work given to onBackground).

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "runtime/BackgroundPool.h"
#include "runtime/MainActor.h"

namespace velmarin::runtime {

namespace detail {
void logEscapedException(std::exception_ptr error);

struct PromiseBase {
    std::coroutine_handle<> continuation;
    std::exception_ptr error;
    RunLoop* detachedOn = nullptr;  // the loop a spawned task belongs to

    std::suspend_always initial_suspend() noexcept { return {}; }
    void unhandled_exception() noexcept { error = std::current_exception(); }

    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        template <class Promise>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<Promise> self) noexcept {
            PromiseBase& promise = self.promise();
            if (promise.continuation) return promise.continuation;
            if (promise.detachedOn) {
                if (promise.error) logEscapedException(promise.error);
                promise.detachedOn->forget(self);
                self.destroy();
            }
            return std::noop_coroutine();
        }
        void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
};
}  // namespace detail

template <class T = void>
class [[nodiscard]] Task {
public:
    struct promise_type : detail::PromiseBase {
        std::optional<T> value;
        Task get_return_object() { return Task{std::coroutine_handle<promise_type>::from_promise(*this)}; }
        template <class U>
        void return_value(U&& result) { value.emplace(std::forward<U>(result)); }
    };

    Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    ~Task() { if (handle_) handle_.destroy(); }

    bool await_ready() const noexcept { return false; }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<> caller) noexcept {
        handle_.promise().continuation = caller;
        return handle_;
    }
    T await_resume() {
        auto& promise = handle_.promise();
        if (promise.error) std::rethrow_exception(promise.error);
        return std::move(*promise.value);
    }

    std::coroutine_handle<promise_type> release() { return std::exchange(handle_, {}); }

private:
    explicit Task(std::coroutine_handle<promise_type> handle) : handle_(handle) {}
    std::coroutine_handle<promise_type> handle_;
};

template <>
class [[nodiscard]] Task<void> {
public:
    struct promise_type : detail::PromiseBase {
        Task get_return_object() { return Task{std::coroutine_handle<promise_type>::from_promise(*this)}; }
        void return_void() noexcept {}
    };

    Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    ~Task() { if (handle_) handle_.destroy(); }

    bool await_ready() const noexcept { return false; }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<> caller) noexcept {
        handle_.promise().continuation = caller;
        return handle_;
    }
    void await_resume() {
        if (handle_.promise().error) std::rethrow_exception(handle_.promise().error);
    }

    std::coroutine_handle<promise_type> release() { return std::exchange(handle_, {}); }

private:
    explicit Task(std::coroutine_handle<promise_type> handle) : handle_(handle) {}
    std::coroutine_handle<promise_type> handle_;
};

// Starts a task on the main actor's next turn; the main actor's loop owns it until it finishes.
inline void spawn(Task<void> task) {
    auto handle = task.release();
    RunLoop& loop = MainActor::loop();
    handle.promise().detachedOn = &loop;
    loop.adopt(handle);
    loop.post([handle] { handle.resume(); });
}

// The work and its result live in a state the job and the pool's run of it share, so that a task ended
// while its work runs (its frame destroyed with the job) is written into by no one and resumed by no one.
// The awaiter needs a named job (see the note above).
template <class Work>
class BackgroundJob {
public:
    using Result = std::invoke_result_t<Work&>;
    explicit BackgroundJob(Work work, BackgroundPool& pool)
        : state_(std::make_shared<State>(std::move(work))), pool_(pool) {}
    BackgroundJob(const BackgroundJob&) = delete;
    BackgroundJob& operator=(const BackgroundJob&) = delete;
    ~BackgroundJob() { state_->abandoned = true; }

    class Awaiter {
    public:
        explicit Awaiter(BackgroundJob* job) : job_(job) {}
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> caller) { job_->start(caller); }
        Result await_resume() { return job_->take(); }

    private:
        BackgroundJob* job_;
    };
    Awaiter operator co_await() & { return Awaiter(this); }
    Awaiter operator co_await() && = delete;  // name the job first: `auto job = onBackground(...); co_await job;`

private:
    struct State {
        explicit State(Work w) : work(std::move(w)) {}
        Work work;
        std::conditional_t<std::is_void_v<Result>, bool, std::optional<Result>> result{};
        std::exception_ptr error;
        bool abandoned = false;  // main actor only: the job (and the task's frame) is gone
    };

    void start(std::coroutine_handle<> caller) {
        pool_.submit([state = state_, caller]() mutable {
            try {
                if constexpr (std::is_void_v<Result>) state->work();
                else state->result.emplace(state->work());
            } catch (...) {
                state->error = std::current_exception();
            }
            // The state goes with the hop: the last of it is let go on the main actor, as the frame's.
            MainActor::post([state = std::move(state), caller] {
                if (!state->abandoned) caller.resume();
            });
        });
    }
    Result take() {
        if (state_->error) std::rethrow_exception(state_->error);
        if constexpr (!std::is_void_v<Result>) return std::move(*state_->result);
    }

    std::shared_ptr<State> state_;
    BackgroundPool& pool_;
};

template <class Work>
BackgroundJob<Work> onBackground(Work work, BackgroundPool& pool = BackgroundPool::shared()) {
    return BackgroundJob<Work>(std::move(work), pool);
}

class SleepAwaiter {
public:
    explicit SleepAwaiter(Duration delay) : delay_(delay) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> caller) {
        MainActor::after(delay_, [caller] { caller.resume(); });
    }
    void await_resume() const noexcept {}

private:
    Duration delay_;
};

inline SleepAwaiter sleepFor(Duration delay) { return SleepAwaiter(delay); }

}  // namespace velmarin::runtime
