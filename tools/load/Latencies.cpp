/*
 * Collects request timings from many threads under one mutex. Successes keep their microseconds,
 * and failures keep a count plus, through fail(), a tally per reason. The readers take the lock
 * too, and percentileMs sorts the stored samples in place.
 */
#include "Latencies.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace velmarin::load {

void Latencies::add(std::chrono::microseconds took, bool ok) {
    std::lock_guard lock(mutex_);
    // A request added with ok false counts as an error but adds no reason to failures().
    if (ok) micros_.push_back(took.count());
    else ++errors_;
}

void Latencies::fail(std::chrono::microseconds, const std::string& why) {
    std::lock_guard lock(mutex_);
    ++errors_;
    ++why_[why];
}

std::string Latencies::failures() const {
    std::lock_guard lock(mutex_);
    std::string out;
    for (const auto& [why, count] : why_) out += "  " + why + ": " + std::to_string(count) + "\n";
    return out;
}

std::size_t Latencies::count() const {
    std::lock_guard lock(mutex_);
    return micros_.size() + errors_;
}

std::size_t Latencies::errors() const {
    std::lock_guard lock(mutex_);
    return errors_;
}

double Latencies::percentileMs(double p) const {
    std::lock_guard lock(mutex_);
    if (micros_.empty()) return 0;
    std::sort(micros_.begin(), micros_.end());
    // Nearest rank: with 10 samples, p 50 gives ceil(5) = 5, the fifth smallest, and p 99.9 gives
    // ceil(9.99) = 10, the largest. p 0 gives rank 0, which the clamp raises to 1, the smallest.
    const auto rank = static_cast<std::size_t>(std::ceil(p / 100.0 * double(micros_.size())));
    return double(micros_[std::clamp<std::size_t>(rank, 1, micros_.size()) - 1]) / 1000.0;
}

std::string Latencies::summary(const std::string& name) const {
    char line[256];
    std::snprintf(line, sizeof line, "| %s | %zu | %zu | %.1f | %.1f | %.1f | %.1f |", name.c_str(), count(), errors(),
                  percentileMs(50), percentileMs(99), percentileMs(99.9), percentileMs(100));
    return line;
}

}  // namespace velmarin::load
