#pragma once
// LoginThrottle: slows guessing. Failed password logins are counted per account (the e-mail, in lower
// case) and per client (its address): past a few free failures, each further one shuts that account
// or client out for a delay that doubles (1 s, 2 s, 4 s …) up to a short ceiling, so guessing costs
// an attacker hours while the rightful owner, who mistypes a few times or whose account someone else
// is guessing, waits seconds at a time, never longer than the ceiling. A shut-out attempt is answered
// 429 with the seconds left, without hashing. A login that succeeds clears its account's count (not
// its client's: logging into one's own account between guesses must not reset them). A count is
// forgotten a quarter of an hour after its last failure; at most kMaxTracked keys are held, the ones
// no longer shut out forgotten first.
// Thread safety: any thread.

#include <chrono>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace velmarin::studyserver {

class LoginThrottle {
public:
    using Clock = std::chrono::steady_clock;

    struct Limits {
        int freeAccountFailures = 5;
        int freeClientFailures = 20;
        std::chrono::seconds ceiling{30};
        std::chrono::minutes forgetAfter{15};
    };
    static constexpr std::size_t kMaxTracked = 10'000;

    explicit LoginThrottle(Limits limits) : limits_(limits) {}

    // The seconds before this account may be tried again from this client, or none.
    std::optional<std::chrono::seconds> shutOut(const std::string& account, const std::string& client, Clock::time_point now);
    void failed(const std::string& account, const std::string& client, Clock::time_point now);
    void succeeded(const std::string& account);

private:
    struct Count {
        int failures = 0;
        Clock::time_point last{};
        Clock::time_point until{};
    };
    using Counts = std::unordered_map<std::string, Count>;

    void count(Counts& counts, const std::string& key, int free, Clock::time_point now);
    void makeRoom(Counts& counts, Clock::time_point now);

    const Limits limits_;
    std::mutex mutex_;
    Counts accounts_;  // guarded by mutex_
    Counts clients_;   // guarded by mutex_
};

// The key an e-mail is counted under: the same mailbox however its letters are cased.
std::string accountKey(const std::string& email);

}  // namespace velmarin::studyserver
