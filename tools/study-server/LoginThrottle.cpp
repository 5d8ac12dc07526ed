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

}  // namespace

std::string accountKey(const std::string& email) {
    std::string key = email;
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

std::optional<seconds> LoginThrottle::shutOut(const std::string& account, const std::string& client, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    Clock::time_point until{};
    if (auto found = accounts_.find(accountKey(account)); found != accounts_.end()) until = std::max(until, found->second.until);
    if (auto found = clients_.find(client); found != clients_.end()) until = std::max(until, found->second.until);
    if (until <= now) return std::nullopt;
    return secondsUntil(until, now);
}

void LoginThrottle::failed(const std::string& account, const std::string& client, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    count(accounts_, accountKey(account), limits_.freeAccountFailures, now);
    count(clients_, client, limits_.freeClientFailures, now);
}

void LoginThrottle::succeeded(const std::string& account) {
    std::lock_guard lock(mutex_);
    accounts_.erase(accountKey(account));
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
