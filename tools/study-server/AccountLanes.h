#pragma once
// AccountLanes: the hashing of logins from devices that have signed in to their account before, one
// lane per account. At most `accounts` hashes run at once across all lanes and at most `slots` in one
// lane; a login that finds no free slot waits in its account's lane, at most `queue` to a lane, and
// lanes take the slots that free up in turn, each lane going to the back of the line once served. So
// the only logins that can turn an account's caller away (run() answers false at once, and the request
// is answered 503 with a Retry-After) are that account's own, and callers looping logins on accounts
// of their own, however many, only make the owner's device wait its turn: one slot's worth per lane
// ahead of it. Lanes live while a login is in them, so they are bounded by the server's workers.
// Thread safety: any thread.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace velmarin::studyserver {

class AccountLanes {
public:
    struct Limits {
        std::size_t slots = 1;      // hashes at once in one account's lane
        std::size_t queue = 4;      // callers waiting in one account's lane
        std::size_t accounts = 32;  // hashes at once across all lanes
    };

    explicit AccountLanes(Limits limits);

    // Runs `hash` once `account`'s turn gives it a slot; false, at once and without running it, when no
    // slot is free and the lane already holds `queue` callers waiting.
    bool run(const std::string& account, const std::function<void()>& hash);

private:
    struct Lane {
        std::size_t running = 0;  // hashing, or given a slot and about to
        std::size_t waiting = 0;  // callers waiting, given a slot or not
        std::size_t given = 0;    // slots given to waiting callers not yet taken up
        bool inLine = false;
        std::condition_variable turn;
    };

    // Gives free slots to the lanes at the front of the line, in turn. Called with mutex_ held.
    void giveSlots();

    const Limits limits_;
    std::mutex mutex_;
    // Guarded by mutex_.
    std::unordered_map<std::string, std::unique_ptr<Lane>> lanes_;
    std::deque<Lane*> line_;  // lanes with callers waiting for a slot, in turn
    std::size_t hashing_ = 0;  // slots in use or given
};

}  // namespace velmarin::studyserver
