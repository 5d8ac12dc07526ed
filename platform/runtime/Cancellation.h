#pragma once
// CancellationToken: a shared flag that a task's owner sets and the task reads. Copies share the flag.
// Cancelling is a request: work already running finishes, but its result is not delivered.
// Thread safety: any thread.

#include <atomic>
#include <memory>

namespace velmarin::runtime {

class CancellationToken {
public:
    CancellationToken() : flag_(std::make_shared<std::atomic<bool>>(false)) {}
    void cancel() const { flag_->store(true); }
    bool isCancelled() const { return flag_->load(); }
    friend bool operator==(const CancellationToken& a, const CancellationToken& b) { return a.flag_ == b.flag_; }

private:
    std::shared_ptr<std::atomic<bool>> flag_;
};

}  // namespace velmarin::runtime
