#include "runtime/BackgroundPool.h"

#include <malloc.h>

#include <algorithm>

namespace velmarin::runtime {

BackgroundPool::BackgroundPool(std::size_t threads) : capacity_(std::max<std::size_t>(threads, 1)) {}

BackgroundPool::~BackgroundPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    // No thread is added once stopping_ is set; the ones there finish what was queued.
    for (auto& thread : threads_) thread.join();
}

BackgroundPool& BackgroundPool::shared() {
    // Network calls block their thread for up to a minute, so keep more threads than cores.
    static BackgroundPool pool(std::max(4u, std::thread::hardware_concurrency()));
    return pool;
}

void BackgroundPool::submit(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
        ++unfinished_;
        spawnIfWaiting();
    }
    wake_.notify_one();
}

void BackgroundPool::spawnIfWaiting() {
    if (stopping_ || jobs_.size() <= idle_ || threads_.size() >= capacity_) return;
    threads_.emplace_back([this] { serve(); });
}

bool BackgroundPool::idle() {
    std::lock_guard lock(mutex_);
    return unfinished_ == 0;
}

bool BackgroundPool::awaitIdle(std::chrono::milliseconds bound) {
    std::unique_lock lock(mutex_);
    return drained_.wait_for(lock, bound, [this] { return unfinished_ == 0; });
}

void BackgroundPool::serve() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            ++idle_;
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            --idle_;
            if (jobs_.empty()) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job();
        // What the job captured goes before the count says the pool is idle: a program that waits for
        // that to end may then tear down what those captures use.
        job = nullptr;
        bool release = false;
        {
            std::lock_guard lock(mutex_);
            --unfinished_;
            const auto now = std::chrono::steady_clock::now();
            if (unfinished_ == 0 && now - lastRelease_ >= kReleaseEvery) {
                lastRelease_ = now;
                release = true;
            }
            if (unfinished_ == 0) drained_.notify_all();
        }
        // What the jobs freed stays with the allocator's per-thread arenas, which give it back to the
        // system only from their top: a pull of 10,000 saved items left about 60 MiB resident that no
        // object held. Once the pool has nothing left to do, the free pages go back.
        if (release) ::malloc_trim(0);
    }
}

SerialExecutor::SerialExecutor(BackgroundPool& pool) : pool_(pool) {}

void SerialExecutor::submit(std::function<void()> job) {
    bool start = false;
    {
        std::lock_guard lock(queue_->mutex);
        queue_->jobs.push_back(std::move(job));
        start = !queue_->running;
        queue_->running = true;
    }
    if (start) pool_.submit([queue = queue_] { drain(queue); });
}

// One pool job serves the queue until it is empty, so two jobs of one executor never overlap.
void SerialExecutor::drain(std::shared_ptr<Queue> queue) {
    for (;;) {
        std::function<void()> job;
        {
            std::lock_guard lock(queue->mutex);
            if (queue->jobs.empty()) {
                queue->running = false;
                return;
            }
            job = std::move(queue->jobs.front());
            queue->jobs.pop_front();
        }
        job();
    }
}

}  // namespace velmarin::runtime
