#pragma once
// IdTokenVerifier: checks an OpenID Connect identity token (a JSON Web Token signed with RS256) as a
// client must before it believes its claims: the signature against the provider's published keys (a
// JWK set, the key named by the token's "kid"), the issuer, the audience (this client's identifier;
// with several audiences "azp" must name it), the expiry and the issue time (a minute of clock skew
// allowed), and the nonce the sign-in sent. Signatures are OpenSSL's.
// An answer is the claims object; a refusal says which check failed (in English, for the log).
// Thread safety: any thread; no state.

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "system/Error.h"

namespace velmarin::platform::oauth {

struct IdTokenExpectation {
    std::vector<std::string> issuers;
    std::string audience;
    std::string nonce;
    std::chrono::system_clock::time_point now;
};

Expected<nlohmann::json> verifyIdToken(std::string_view token, const nlohmann::json& keySet,
                                       const IdTokenExpectation& expected);

}  // namespace velmarin::platform::oauth
