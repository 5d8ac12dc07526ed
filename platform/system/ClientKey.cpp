/*
 * Strips an IPv4-mapped prefix, then tests the rest as IPv4 with first octet 127 and the whole
 * text as IPv6 ::1. Either match gives kLoopbackClient; any other text comes back as given.
 * peerClientKey writes a socket's peer address as text and passes it to clientKey.
 */
#include "system/ClientKey.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace velmarin::platform {

std::string clientKey(std::string_view address) {
    std::string_view v4 = address;
    for (std::string_view mapped : {"::ffff:", "::FFFF:"})
        if (v4.starts_with(mapped)) v4.remove_prefix(mapped.size());
    in_addr parsed{};
    const std::string text(v4);
    if (::inet_pton(AF_INET, text.c_str(), &parsed) == 1 && (ntohl(parsed.s_addr) >> 24) == 127)
        return std::string(kLoopbackClient);
    in6_addr parsed6{};
    const std::string whole(address);
    if (::inet_pton(AF_INET6, whole.c_str(), &parsed6) == 1 && IN6_IS_ADDR_LOOPBACK(&parsed6))
        return std::string(kLoopbackClient);
    return whole;
}

std::string peerClientKey(int socket) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) return {};
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET)
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(address).sin_addr, text, sizeof text);
    else if (address.ss_family == AF_INET6)
        ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(address).sin6_addr, text, sizeof text);
    else
        return {};
    return clientKey(text);
}

}  // namespace velmarin::platform
