/*
 * Hashes and checks account passwords with PBKDF2-HMAC-SHA256 through OpenSSL. hashPassword draws
 * 16 random bytes and uses their hex text as the salt, then derives a 32-byte digest kept as hex.
 * verifyPassword derives again with the stored salt text and round count, and compares the results
 * in constant time.
 */
#include "Passwords.h"

#include <array>
#include <climits>
#include <stdexcept>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace velmarin::studyserver {

namespace {

// Two lowercase digits per byte, high nibble first: the byte 0xA5 becomes "a5", so the output is
// twice count long.
std::string hex(const unsigned char* bytes, std::size_t count) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 0x0F];
    }
    return out;
}

std::string derive(const std::string& password, const std::string& salt, std::int64_t rounds) {
    std::array<unsigned char, 32> digest{};
    // OpenSSL takes the lengths and the round count as int, so rounds must fit in int.
    PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                      reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                      static_cast<int>(rounds), EVP_sha256(), static_cast<int>(digest.size()), digest.data());
    return hex(digest.data(), digest.size());
}

}  // namespace

PasswordHash hashPassword(const std::string& password, std::int64_t rounds) {
    std::array<unsigned char, 16> bytes{};
    // A salt that is not random would let one table of guesses serve every account.
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1)
        throw std::runtime_error("no random bytes for a password salt");
    // The salt passed to derive is this 32-character hex text, not the raw bytes.
    PasswordHash made{hex(bytes.data(), bytes.size()), "", rounds};
    made.hash = derive(password, made.salt, rounds);
    return made;
}

bool verifyPassword(const std::string& password, const PasswordHash& stored) {
    // A count outside what the derivation takes is a damaged record, never a match.
    if (stored.rounds < 1 || stored.rounds > INT_MAX) return false;
    const std::string derived = derive(password, stored.salt, stored.rounds);
    // Lengths are compared first because CRYPTO_memcmp reads equal lengths, and its running time
    // does not depend on where the strings differ.
    return derived.size() == stored.hash.size() && CRYPTO_memcmp(derived.data(), stored.hash.data(), derived.size()) == 0;
}

}  // namespace velmarin::studyserver
