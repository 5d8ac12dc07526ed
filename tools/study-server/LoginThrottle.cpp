#include "LoginThrottle.h"

#include <algorithm>
#include <cctype>

#include "system/Log.h"

namespace velmarin::studyserver {

namespace {

using std::chrono::seconds;

// Whole seconds, rounded up: a Retry-After of 0 would invite the next attempt too soon.
seconds secondsUntil(LoginThrottle::Clock::time_point until, LoginThrottle::Clock::time_point now) {
    const auto left = std::chrono::ceil<seconds>(until - now);
    return std::max(left, seconds(1));
}

// A device on one account: the e-mail and the id, apart by a byte neither holds.
std::string deviceKey(const LoginThrottle::Attempt& attempt) { return accountKey(attempt.account) + '\0' + attempt.knownDevice; }

}  // namespace

std::string accountKey(const std::string& email) {
    std::string key = email;
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

std::optional<seconds> LoginThrottle::shutOut(const Attempt& attempt, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    Clock::time_point until{};
    auto within = [&](const Counts& counts, const std::string& key) {
        if (auto found = counts.find(key); found != counts.end()) until = std::max(until, found->second.until);
    };
    if (attempt.knownDevice.empty()) {
        within(accounts_, accountKey(attempt.account));
        within(clients_, attempt.client);
    } else {
        within(devices_, deviceKey(attempt));
    }
    if (until <= now) return std::nullopt;
    return secondsUntil(until, now);
}

void LoginThrottle::failed(const Attempt& attempt, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    if (!attempt.knownDevice.empty()) return count(devices_, deviceKey(attempt), limits_.freeAccountFailures, now);
    count(accounts_, accountKey(attempt.account), limits_.freeAccountFailures, now);
    count(clients_, attempt.client, limits_.freeClientFailures, now);
}

void LoginThrottle::succeeded(const Attempt& attempt) {
    std::lock_guard lock(mutex_);
    accounts_.erase(accountKey(attempt.account));
    if (!attempt.knownDevice.empty()) devices_.erase(deviceKey(attempt));
}

void LoginThrottle::count(Counts& counts, const std::string& key, int free, Clock::time_point now) {
    auto found = counts.find(key);
    if (found == counts.end()) {
        makeRoom(counts, now);
        found = counts.emplace(key, Count{}).first;
    }
    Count& entry = found->second;
    if (now - entry.last > limits_.forgetAfter) entry = Count{};
    ++entry.failures;
    entry.last = now;
    const int over = entry.failures - free;
    if (over <= 0) return;
    // 1 s for the first failure past the free ones, doubling, never past the ceiling.
    const seconds delay = over > 16 ? limits_.ceiling : std::min(seconds(1LL << (over - 1)), limits_.ceiling);
    entry.until = now + delay;
}

void LoginThrottle::makeRoom(Counts& counts, Clock::time_point now) {
    if (counts.size() < kMaxTracked) return;
    std::erase_if(counts, [&](const auto& entry) { return entry.second.until <= now; });
    if (counts.size() < kMaxTracked) return;
    // Every key held is shut out right now: a flood of addresses or accounts. Forgetting them all lets
    // a few guesses through early; holding more would let the flood grow the server without bound.
    platform::Log::error("study-server", "login throttle full: " + std::to_string(counts.size()) + " keys forgotten");
    counts.clear();
}

}  // namespace velmarin::studyserver
