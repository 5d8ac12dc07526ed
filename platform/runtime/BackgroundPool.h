#pragma once
// BackgroundPool: threads for blocking work (network, files, the vault from a notification), so the
// main actor never blocks. Jobs start in order of submission; several run at once. A thread is started
// when a job finds none idle, up to the pool's number, and then stays: a program that has not needed the
// pool yet (a start) holds none of its threads.
// background(work, done) runs work on the pool and hands its result to done on the main actor.
// SerialExecutor runs its jobs one at a time, in order, on the pool: the serialised state of an "actor".
// When the pool runs out of work it hands the memory its jobs freed back to the system (at most once
// a second), so a large decode on the pool leaves no resident memory behind.
// Thread safety: submit from any thread. The destructor finishes the jobs already submitted.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

#include "runtime/Cancellation.h"
#include "runtime/MainActor.h"

namespace velmarin::runtime {

class BackgroundPool {
public:
    explicit BackgroundPool(std::size_t threads);
    ~BackgroundPool();
    BackgroundPool(const BackgroundPool&) = delete;
    BackgroundPool& operator=(const BackgroundPool&) = delete;

    static BackgroundPool& shared();

    void submit(std::function<void()> job);
    // No job queued or running. Whoever tears down the main actor waits for this first, so that no
    // job's hop back reaches a loop that is gone.
    bool idle();
    // Waits until no job is queued or running, at most `bound`; true when none is.
    bool awaitIdle(std::chrono::milliseconds bound);

private:
    void serve();
    void spawnIfWaiting();  // under mutex_

    const std::size_t capacity_;
    std::mutex mutex_;
    std::size_t unfinished_ = 0;  // queued or running
    std::size_t idle_ = 0;        // threads waiting for a job
    std::condition_variable wake_;
    std::condition_variable drained_;  // unfinished_ reached 0
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    // The last time freed memory was handed back (a steady clock: a pace, not a time anyone reads).
    static constexpr std::chrono::seconds kReleaseEvery{1};
    std::chrono::steady_clock::time_point lastRelease_{};
    std::vector<std::thread> threads_;  // grows under mutex_ until stopping_
};

class SerialExecutor {
public:
    explicit SerialExecutor(BackgroundPool& pool = BackgroundPool::shared());
    void submit(std::function<void()> job);

private:
    struct Queue {
        std::mutex mutex;
        std::deque<std::function<void()>> jobs;
        bool running = false;
    };
    static void drain(std::shared_ptr<Queue> queue);

    BackgroundPool& pool_;
    std::shared_ptr<Queue> queue_ = std::make_shared<Queue>();
};

// Runs work() on the pool, then done(result) on the main actor. A token cancelled before the work
// starts skips it; cancelled before the result arrives, done is not called.
template <class Work, class Done>
void background(Work work, Done done, CancellationToken token = {}, BackgroundPool& pool = BackgroundPool::shared()) {
    pool.submit([work = std::move(work), done = std::move(done), token]() mutable {
        if (token.isCancelled()) return;
        if constexpr (std::is_void_v<std::invoke_result_t<Work&>>) {
            work();
            MainActor::post([done = std::move(done), token]() mutable {
                if (!token.isCancelled()) done();
            });
        } else {
            auto result = work();
            MainActor::post([done = std::move(done), token, result = std::move(result)]() mutable {
                if (!token.isCancelled()) done(std::move(result));
            });
        }
    });
}

}  // namespace velmarin::runtime
