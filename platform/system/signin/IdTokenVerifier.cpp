/*
 * Checks an identity token in a fixed order. It splits the token into three base64url parts,
 * parses the header and the claims as JSON objects, requires RS256, picks the key by its kid,
 * rebuilds it as an OpenSSL RSA key, verifies the signature, and only then checks the claims. The
 * first step that fails returns its refusal, and no later step runs. No state is kept between
 * calls; the clock comes in through the expectation.
 */
#include "system/signin/IdTokenVerifier.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "system/signin/OAuthCrypto.h"

namespace velmarin::platform::oauth {

namespace {

// The skew is allowed both ways: a token that expired less than 60 seconds ago still passes, and
// so does one issued up to 60 seconds ahead of now.
constexpr auto kSkew = std::chrono::seconds(60);

tl::unexpected<Error> refuse(const std::string& why) { return fail("id-token", why); }

// A member's text, or "" when it is missing or not a string (a token's JSON is not ours to trust).
std::string textOf(const nlohmann::json& object, const char* name, const char* absent = "") {
    const auto found = object.find(name);
    // The absent argument lets a caller choose a default, as keyNamed does with "sig" for a key
    // that has no "use".
    return found != object.end() && found->is_string() ? found->get<std::string>() : absent;
}

struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;

// The RSA public key of a JWK (its modulus "n" and exponent "e", big-endian base64url).
Expected<Key> rsaKey(const nlohmann::json& jwk) {
    if (!jwk.contains("n") || !jwk["n"].is_string() || !jwk.contains("e") || !jwk["e"].is_string())
        return refuse("the signing key has no modulus or exponent");
    auto n = base64UrlDecode(jwk["n"].get<std::string>());
    auto e = base64UrlDecode(jwk["e"].get<std::string>());
    // An empty modulus or exponent is refused here rather than being read as zero.
    if (!n || !e || n->empty() || e->empty()) return refuse("the signing key is not base64url");
    BIGNUM* modulus = BN_bin2bn(reinterpret_cast<const unsigned char*>(n->data()), int(n->size()), nullptr);
    BIGNUM* exponent = BN_bin2bn(reinterpret_cast<const unsigned char*>(e->data()), int(e->size()), nullptr);
    OSSL_PARAM_BLD* build = OSSL_PARAM_BLD_new();
    OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_N, modulus);
    OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_E, exponent);
    OSSL_PARAM* params = OSSL_PARAM_BLD_to_param(build);
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
    EVP_PKEY* key = nullptr;
    // made is false if any step failed. The builder, the params, the context and both BIGNUMs are
    // freed on either path.
    const bool made = params && context && EVP_PKEY_fromdata_init(context) == 1 &&
                      EVP_PKEY_fromdata(context, &key, EVP_PKEY_PUBLIC_KEY, params) == 1;
    EVP_PKEY_CTX_free(context);
    OSSL_PARAM_free(params);
    OSSL_PARAM_BLD_free(build);
    BN_free(modulus);
    BN_free(exponent);
    if (!made) return refuse("the signing key is not an RSA key");
    return Key(key);
}

bool signatureHolds(EVP_PKEY* key, std::string_view signedPart, const std::string& signature) {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    // RS256 means SHA-256 with RSA. The signed part is the token's own text up to the second dot,
    // verified as it stands, not re-encoded.
    const bool holds = context && EVP_DigestVerifyInit(context, nullptr, EVP_sha256(), nullptr, key) == 1 &&
                       EVP_DigestVerify(context, reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                                        reinterpret_cast<const unsigned char*>(signedPart.data()), signedPart.size()) == 1;
    EVP_MD_CTX_free(context);
    return holds;
}

std::optional<nlohmann::json> jsonObject(std::string_view encoded) {
    auto bytes = base64UrlDecode(encoded);
    if (!bytes) return std::nullopt;
    auto value = nlohmann::json::parse(*bytes, nullptr, false);
    if (value.is_discarded() || !value.is_object()) return std::nullopt;
    return value;
}

// Takes the first key that matches the kid, is RSA, and has a use of "sig" or none. A header with
// no kid reads as "", so it matches only a key whose kid is also missing or not a string.
const nlohmann::json* keyNamed(const nlohmann::json& keySet, const std::string& kid) {
    if (!keySet.is_object() || !keySet.contains("keys") || !keySet["keys"].is_array()) return nullptr;
    for (const auto& key : keySet["keys"])
        if (key.is_object() && textOf(key, "kid") == kid && textOf(key, "kty") == "RSA" && textOf(key, "use", "sig") == "sig")
            return &key;
    return nullptr;
}

Expected<void> checkClaims(const nlohmann::json& claims, const IdTokenExpectation& expected) {
    const std::string issuer = textOf(claims, "iss");
    // A missing "iss" reads as "", so it passes only if "" is among the expected issuers.
    if (std::find(expected.issuers.begin(), expected.issuers.end(), issuer) == expected.issuers.end())
        return refuse("issuer \"" + issuer + "\" is not the provider's");
    const auto audience = claims.find("aud");
    const bool single = audience != claims.end() && audience->is_string() && *audience == expected.audience;
    // An array audience must contain this client. If the array has more than one entry, "azp" must
    // also name the client: ["a","b"] with audience "a" needs azp "a".
    const bool listed = audience != claims.end() && audience->is_array() &&
                        std::find(audience->begin(), audience->end(), expected.audience) != audience->end() &&
                        (audience->size() == 1 || textOf(claims, "azp") == expected.audience);
    if (!single && !listed) return refuse("the token is not meant for this client");
    const auto seconds = [&](const char* name) -> std::optional<std::chrono::system_clock::time_point> {
        // Only integer seconds count: a missing, fractional or string "exp" or "iat" makes the
        // token refused.
        if (!claims.contains(name) || !claims[name].is_number_integer()) return std::nullopt;
        return std::chrono::system_clock::time_point(std::chrono::seconds(claims[name].get<std::int64_t>()));
    };
    const auto expiry = seconds("exp");
    // With exp at 1000 s, a now of 1059 s passes and a now of 1060 s is refused.
    if (!expiry || *expiry + kSkew <= expected.now) return refuse("the token has expired");
    const auto issued = seconds("iat");
    // A token issued exactly 60 seconds ahead of now passes; one issued 61 seconds ahead is
    // refused.
    if (!issued || *issued - kSkew > expected.now) return refuse("the token was issued in the future");
    // An empty expected nonce refuses every token, so a token with no nonce can never match an
    // empty one.
    if (textOf(claims, "nonce") != expected.nonce || expected.nonce.empty()) return refuse("the token's nonce is not this sign-in's");
    return {};
}

}  // namespace

Expected<nlohmann::json> verifyIdToken(std::string_view token, const nlohmann::json& keySet, const IdTokenExpectation& expected) {
    // A token needs exactly two dots (header.claims.signature). One dot, or a third dot, gets it
    // refused.
    const std::size_t first = token.find('.');
    const std::size_t second = first == std::string_view::npos ? first : token.find('.', first + 1);
    if (second == std::string_view::npos || token.find('.', second + 1) != std::string_view::npos)
        return refuse("not a signed JSON Web Token");
    auto header = jsonObject(token.substr(0, first));
    auto claims = jsonObject(token.substr(first + 1, second - first - 1));
    auto signature = base64UrlDecode(token.substr(second + 1));
    if (!header || !claims || !signature) return refuse("the token's parts are not base64url JSON");
    if (textOf(*header, "alg") != "RS256") return refuse("the token is not signed with RS256");
    const nlohmann::json* jwk = keyNamed(keySet, textOf(*header, "kid"));
    if (!jwk) return refuse("the provider publishes no key \"" + textOf(*header, "kid") + "\"");
    auto key = rsaKey(*jwk);
    if (!key) return tl::unexpected(key.error());
    // The claims are checked only after the signature holds, so no unsigned claim is believed.
    if (!signatureHolds(key->get(), token.substr(0, second), *signature)) return refuse("the signature does not hold");
    if (auto checked = checkClaims(*claims, expected); !checked) return tl::unexpected(checked.error());
    return *claims;
}

}  // namespace velmarin::platform::oauth
