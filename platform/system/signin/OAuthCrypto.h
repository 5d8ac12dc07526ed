#pragma once
// OAuthCrypto: what the sign-in flow of a desktop program needs from OpenSSL: random values for PKCE's
// verifier, the state and the nonce (RFC 7636: 32 random bytes as base64url, 43 characters), the S256
// challenge of a verifier, base64url both ways (RFC 4648 section 5, without padding), and a comparison
// of secrets whose time does not tell how much of a guess was right.
// Thread safety: any thread.

#include <optional>
#include <string>
#include <string_view>

namespace velmarin::platform::oauth {

// 32 bytes from OpenSSL's generator as base64url; throws std::runtime_error if it has none to give.
std::string randomToken();
// base64url(SHA-256(verifier)).
std::string s256Challenge(std::string_view verifier);
std::string base64UrlEncode(std::string_view bytes);
// None for a character outside base64url's alphabet or a length no encoding has.
std::optional<std::string> base64UrlDecode(std::string_view text);
// Whether `guess` is `secret`, in a time that depends on their lengths only.
bool sameSecret(std::string_view guess, std::string_view secret);

}  // namespace velmarin::platform::oauth
