#pragma once
// ClientKey: the key a server counts one caller under, from its address as text (the form inet_ntop
// writes and the HTTP library's remote_addr holds). Every address of the loopback range (127.0.0.0/8,
// ::1, and 127.x written as an IPv4-mapped IPv6 address) is one key: they all reach the server from
// this machine, so a program that binds other 127.x source addresses is still the one local caller,
// not a crowd of fresh ones. Other addresses are their own key.
// Thread safety: pure functions.

#include <string>
#include <string_view>

struct sockaddr_storage;

namespace velmarin::platform {

inline constexpr std::string_view kLoopbackClient = "loopback";

std::string clientKey(std::string_view address);
// The key of a connected socket's peer; empty when it has none (it hung up already).
std::string peerClientKey(int socket);

}  // namespace velmarin::platform
