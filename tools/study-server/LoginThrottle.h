#pragma once
// LoginThrottle: slows guessing. Failed password logins are counted per account (the e-mail, in lower
// case) and per client (its ClientKey: every program on this machine is one client): past a few free
// failures, each further one shuts that account or client out for a delay that doubles (1 s, 2 s,
// 4 s …) up to a short ceiling, so guessing costs an attacker hours. A shut-out attempt is answered
// 429 with the seconds left, without hashing.
// A device that has signed in to the account before (its device id, which a guesser does not know) is
// counted apart: neither the account's count nor the client's shuts it out, only its own failures on
// that account do, on the same schedule. So others guessing the owner's password, or spraying other
// accounts from the same machine, never lock the owner out of a device they use.
// A login that succeeds clears its account's and its device's counts (not its client's: logging into
// one's own account between guesses must not reset them). A count is forgotten a quarter of an hour
// after its last failure; at most kMaxTracked keys are held, the ones no longer shut out forgotten
// first.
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

    // One login: the e-mail, the client's key, and the device id when that device has signed in to
    // this account before (empty otherwise).
    struct Attempt {
        std::string account;
        std::string client;
        std::string knownDevice{};
    };

    // The seconds before this attempt may be made again, or none.
    std::optional<std::chrono::seconds> shutOut(const Attempt& attempt, Clock::time_point now);
    void failed(const Attempt& attempt, Clock::time_point now);
    void succeeded(const Attempt& attempt);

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
    Counts devices_;   // guarded by mutex_; keyed by deviceKey
};

// The key an e-mail is counted under: the same mailbox however its letters are cased.
std::string accountKey(const std::string& email);

}  // namespace velmarin::studyserver
