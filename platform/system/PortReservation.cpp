/*
 * Reserves a loopback TCP port by binding a socket to it and keeping the descriptor open until the
 * reservation is destroyed. take creates, configures and binds the socket. A moved-from
 * reservation holds -1 and closes nothing.
 */
#include "system/PortReservation.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

namespace velmarin::platform {

Expected<PortReservation> PortReservation::take(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return fail("io", std::string("no socket: ") + std::strerror(errno));
    const int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The socket is closed on each failing bind, so a failed take keeps no descriptor.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        ::close(fd);
        // EADDRINUSE is the only bind error reported as "in-use"; every other one is "io".
        if (error == EADDRINUSE) return fail("in-use", "the port is in use (another server listens on it)");
        return fail("io", std::strerror(error));
    }
    return PortReservation(fd);
}

PortReservation::PortReservation(PortReservation&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

PortReservation::~PortReservation() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace velmarin::platform
