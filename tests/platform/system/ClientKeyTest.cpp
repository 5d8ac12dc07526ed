// Every loopback address is one client; other addresses stay apart.
#include "system/ClientKey.h"

#include <gtest/gtest.h>

using velmarin::platform::clientKey;

TEST(ClientKey, TheLoopbackRangeIsOneClient) {
    // The whole 127 block, the IPv6 loopback and IPv4-mapped 127 addresses all collapse to
    // "loopback". A mapped non-loopback address keeps its own spelling. A suffixed string is not
    // taken as an address, and an empty one stays empty.
    const std::pair<const char*, const char*> cases[] = {
        {"127.0.0.1", "loopback"},
        {"127.0.0.2", "loopback"},
        {"127.255.3.9", "loopback"},
        {"::1", "loopback"},
        {"::ffff:127.4.5.6", "loopback"},
        {"128.0.0.1", "128.0.0.1"},
        {"10.0.0.1", "10.0.0.1"},
        {"::ffff:10.0.0.1", "::ffff:10.0.0.1"},
        {"fe80::1", "fe80::1"},
        {"127.0.0.1.evil", "127.0.0.1.evil"},
        {"", ""},
    };
    for (const auto& [address, key] : cases) EXPECT_EQ(clientKey(address), key) << address;
}
