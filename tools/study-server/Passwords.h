#pragma once
// Passwords: salted PBKDF2-HMAC-SHA256 hashes of account passwords. The round count is stored beside
// each hash, so a hash made with an older, smaller count still verifies and can be replaced by one with
// the current count when its owner signs in. Accounts written before the count was stored used
// kLegacyPasswordRounds.
// Thread safety: pure functions; any thread.

#include <cstdint>
#include <string>

namespace velmarin::studyserver {

// The current work factor for PBKDF2-HMAC-SHA256: a few hundred milliseconds of one core per guess.
constexpr std::int64_t kPasswordRounds = 600000;
constexpr std::int64_t kLegacyPasswordRounds = 20000;

struct PasswordHash {
    std::string salt;  // 16 random bytes, hex
    std::string hash;  // 32 bytes, hex
    std::int64_t rounds = kPasswordRounds;
};

// Throws std::runtime_error when the system has no random bytes for the salt.
PasswordHash hashPassword(const std::string& password, std::int64_t rounds);
bool verifyPassword(const std::string& password, const PasswordHash& stored);

}  // namespace velmarin::studyserver
