#pragma once
// PortReservation: a TCP port on 127.0.0.1 held for a server this program starts later, so that a start
// refused for a port another program listens on is refused before anything is written. The socket is
// bound with SO_REUSEADDR and never listens: a server of this program binding the port the same way
// (HttpServer) takes it while the reservation is held, and no other program can listen on it meanwhile.
// Thread safety: a value; one thread at a time.

#include "system/Error.h"

namespace velmarin::platform {

class PortReservation {
public:
    // The port held, or the error "in-use" (another socket listens on it) or "io" with the reason.
    static Expected<PortReservation> take(int port);
    PortReservation(PortReservation&& other) noexcept;
    PortReservation& operator=(PortReservation&&) = delete;
    PortReservation(const PortReservation&) = delete;
    ~PortReservation();

private:
    explicit PortReservation(int fd) : fd_(fd) {}
    int fd_ = -1;
};

}  // namespace velmarin::platform
