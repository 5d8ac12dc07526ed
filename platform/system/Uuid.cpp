/*
 * Builds a version 4 UUID from 128 bits drawn from a Mersenne Twister engine, then prints it as 36
 * upper-case hex characters in 8-4-4-4-12 groups.
 */
#include "system/Uuid.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <random>

namespace velmarin::platform {

std::string makeUuid() {
    // thread_local gives each thread its own engine, seeded on that thread's first call, so no
    // lock is needed.
    thread_local std::mt19937_64 engine{std::random_device{}()};
    std::array<std::uint8_t, 16> bytes{};
    for (std::size_t i = 0; i < bytes.size(); i += 8) {
        std::uint64_t word = engine();
        // Each 64-bit word fills eight bytes, low byte first, so two draws fill all 16.
        for (std::size_t j = 0; j < 8; ++j) bytes[i + j] = std::uint8_t(word >> (8 * j));
    }
    bytes[6] = std::uint8_t((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = std::uint8_t((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    char text[37];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", bytes[0],
                  bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10],
                  bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

}  // namespace velmarin::platform
