#pragma once
// BodyBudget: how many bytes of request bodies a server holds at once, so that a crowd of clients each
// sending a large body slowly cannot grow it without bound. A request's body is charged before it is
// read (its whole declared length; a chunked body as its chunks arrive) and the charge is given back
// once the request has been served or its connection closed. A charge that does not fit is refused,
// and the reading stage answers 503 at once without reading the body.
// - All bodies together hold at most `total` bytes.
// - A large body (past `smallBody`) must also fit in half of `total`, so small requests (a sync, a
//   page's event) always find room while large ones wait their turn; and one client (ClientKey: the
//   loopback range is one client) holds at most `largePerClient` large bodies at once.
// - A burst of large bodies leaves their room in the allocator's free lists; trimDue() tells when it
//   has all been given back, so the server can return it to the system (malloc_trim).
// Invariants: a charge is given back once, with the client and size it was taken with.
// Thread safety: any thread.

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

namespace velmarin::platform {

class BodyBudget {
public:
    struct Limits {
        std::size_t total = 32u << 20;
        std::size_t smallBody = 64u << 10;
        std::size_t largePerClient = 4;
    };

    explicit BodyBudget(Limits limits) : limits_(limits) {}

    // One request's charge: grows as its body does, and is given back whole.
    struct Charge {
        std::size_t bytes = 0;
        bool large = false;
    };

    // Grows `charge` to `bytes` for `client`; false (and `charge` as it was) when that does not fit.
    bool grow(Charge& charge, const std::string& client, std::size_t bytes);
    // Gives `charge` back and empties it.
    void release(Charge& charge, const std::string& client);

    // Whether large bodies have been given back since the last trim and none is held now: the moment
    // to return their room to the system. Answers true once per such moment.
    bool trimDue();

    std::size_t held() const;

private:
    // Constant after construction.
    const Limits limits_;
    // Guarded by mutex_.
    mutable std::mutex mutex_;
    std::size_t held_ = 0;
    std::size_t largeHeld_ = 0;  // bytes of large bodies
    std::size_t largeReleased_ = 0;  // since the last trim
    std::unordered_map<std::string, std::size_t> largeByClient_;
};

}  // namespace velmarin::platform
