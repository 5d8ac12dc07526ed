/*
 * Wraps OpenSSL for the sign-in flow: base64url both ways without padding, random tokens and S256
 * challenges built on the encoder, and a comparison of secrets. Decoding maps base64url back to
 * the standard alphabet, restores the padding and leaves the rest to OpenSSL's decoder.
 */
#include "system/signin/OAuthCrypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <stdexcept>
#include <vector>

namespace velmarin::platform::oauth {

std::string base64UrlEncode(std::string_view bytes) {
    // Four characters for each started group of three bytes, plus one for the NUL that
    // EVP_EncodeBlock writes: 32 bytes take 4 * 11 + 1 = 45.
    std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                                        reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()));
    text.resize(std::size_t(written));
    while (!text.empty() && text.back() == '=') text.pop_back();
    for (char& c : text) {
        if (c == '+') c = '-';
        else if (c == '/') c = '_';
    }
    return text;
}

std::optional<std::string> base64UrlDecode(std::string_view text) {
    // One leftover character holds only 6 bits, less than a byte, so no encoding ends that way.
    if (text.size() % 4 == 1) return std::nullopt;
    std::string standard(text);
    // Characters of the standard alphabet and padding are refused, so only the base64url spelling
    // decodes.
    for (char& c : standard) {
        if (c == '-') c = '+';
        else if (c == '_') c = '/';
        else if (c == '+' || c == '/' || c == '=') return std::nullopt;
    }
    // Pads to a multiple of four: 43 characters get one '=', 42 get two.
    standard.append((4 - standard.size() % 4) % 4, '=');
    std::string bytes(standard.size() / 4 * 3 + 3, '\0');
    EVP_ENCODE_CTX* context = EVP_ENCODE_CTX_new();
    EVP_DecodeInit(context);
    int written = 0, last = 0;
    const int updated = EVP_DecodeUpdate(context, reinterpret_cast<unsigned char*>(bytes.data()), &written,
                                         reinterpret_cast<const unsigned char*>(standard.data()), int(standard.size()));
    const int finished = EVP_DecodeFinal(context, reinterpret_cast<unsigned char*>(bytes.data()) + written, &last);
    EVP_ENCODE_CTX_free(context);
    // EVP_DecodeUpdate skips white space where base64url has none.
    if (updated < 0 || finished != 1 || standard.find_first_of(" \t\r\n") != std::string::npos) return std::nullopt;
    bytes.resize(std::size_t(written + last));
    return bytes;
}

std::string randomToken() {
    unsigned char bytes[32];
    if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("no random bytes");
    return base64UrlEncode(std::string_view(reinterpret_cast<const char*>(bytes), sizeof bytes));
}

std::string s256Challenge(std::string_view verifier) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest);
    return base64UrlEncode(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

// The early length check means only the lengths show in the time; equal lengths are compared in
// full by CRYPTO_memcmp.
bool sameSecret(std::string_view guess, std::string_view secret) {
    return guess.size() == secret.size() && CRYPTO_memcmp(guess.data(), secret.data(), secret.size()) == 0;
}

}  // namespace velmarin::platform::oauth
