#pragma once
// Latencies: request times of one kind, gathered from many threads, and their percentiles.
// Thread safety: add() from any thread; the readers after the run.

#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace velmarin::load {

class Latencies {
public:
    void add(std::chrono::microseconds took, bool ok);
    // A failed request with what went wrong (an HTTP status or the transport's error).
    void fail(std::chrono::microseconds took, const std::string& why);
    std::string failures() const;
    std::size_t count() const;
    std::size_t errors() const;
    // The p-th percentile (0–100) of the successful requests, in milliseconds.
    double percentileMs(double p) const;
    std::string summary(const std::string& name) const;

private:
    mutable std::mutex mutex_;
    mutable std::vector<std::int64_t> micros_;
    std::size_t errors_ = 0;
    std::map<std::string, std::size_t> why_;
};

}  // namespace velmarin::load
