// Tokens that are not what they claim are refused before any claim is read; the signed cases run
// through the whole flow in LoopbackGoogleSignInTest.
#include <gtest/gtest.h>

#include "system/signin/IdTokenVerifier.h"
#include "system/signin/OAuthCrypto.h"

namespace velmarin::testing {
namespace {

using platform::oauth::base64UrlEncode;

TEST(IdTokenVerifier, MalformedOrUnsignedTokensAreRefused) {
    // These claims meet every expectation below (issuer i, audience c, nonce n, far-off expiry),
    // so each refusal must come from the token's shape, header or signature.
    const std::string claims = base64UrlEncode(R"({"iss":"i","aud":"c","exp":99999999999,"iat":0,"nonce":"n","email":"a@b.c"})");
    // The key set knows only kid k1; none of the cases carries a signature it could verify.
    const nlohmann::json keys = {{"keys", {{{"kty", "RSA"}, {"kid", "k1"}, {"n", "AQAB"}, {"e", "AQAB"}}}}};
    const platform::oauth::IdTokenExpectation expected{{"i"}, "c", "n", std::chrono::system_clock::now()};
    // Empty, two parts, alg none, an HMAC alg, an unknown kid, RS256 with a bogus signature, alg
    // as an array, four parts, and a header that is not base64url.
    const std::string cases[] = {
        "",
        "only.two",
        base64UrlEncode(R"({"alg":"none","kid":"k1"})") + "." + claims + ".",
        base64UrlEncode(R"({"alg":"HS256","kid":"k1"})") + "." + claims + "." + base64UrlEncode("mac"),
        base64UrlEncode(R"({"alg":"RS256","kid":"k2"})") + "." + claims + "." + base64UrlEncode("sig"),
        base64UrlEncode(R"({"alg":"RS256","kid":"k1"})") + "." + claims + "." + base64UrlEncode("not a signature"),
        base64UrlEncode(R"({"alg":["RS256"]})") + "." + claims + ".c2ln",
        "e30.e30.c2ln.extra",
        "!!!." + claims + ".c2ln",
    };
    for (const auto& token : cases) {
        auto verified = platform::oauth::verifyIdToken(token, keys, expected);
        EXPECT_FALSE(verified) << token;
        if (!verified) {
            // Every kind of refusal reports the same error code.
            EXPECT_EQ(verified.error().code, "id-token");
        }
    }
}

TEST(OAuthCrypto, Base64UrlAndTheS256Challenge) {
    // RFC 7636, appendix B.
    EXPECT_EQ(platform::oauth::s256Challenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
              "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
    // Bytes above 0x7F survive encoding and decoding unchanged.
    EXPECT_EQ(platform::oauth::base64UrlDecode(base64UrlEncode("\xff\xfe?>")), "\xff\xfe?>");
    // '+' and '/' are standard base64, not the URL-safe alphabet, so decoding refuses them.
    EXPECT_FALSE(platform::oauth::base64UrlDecode("a+b/"));
    // Five characters is a length no base64 encoding produces (one left over after groups of
    // four).
    EXPECT_FALSE(platform::oauth::base64UrlDecode("abcde"));
    EXPECT_NE(platform::oauth::randomToken(), platform::oauth::randomToken());
}

}  // namespace
}  // namespace velmarin::testing
