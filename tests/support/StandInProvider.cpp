/*
 * A loopback OAuth and OpenID provider for sign-in tests, served by httplib on its own thread.
 * /authorize records the query and redirects according to the consent mode; a grant stores the
 * query under a fresh code. /token accepts a code only once, checking client, redirect URI and
 * PKCE S256 against what /authorize stored, and returns an RS256 ID token carrying the stored
 * nonce. /keys publishes the public half of `key_` as a JWK. The setters, the counters and the
 * handlers share their state under `mutex_`, and browse() plays the browser's part of the flow.
 */
#include "StandInProvider.h"

#include <openssl/core_names.h>
#include <openssl/rsa.h>

#include <chrono>

#include "system/signin/OAuthCrypto.h"

namespace velmarin::testing {

namespace {

// JWK `n` and `e` are the base64url of these unsigned big-endian bytes, which BN_bn2bin writes
// without leading zeros.
std::string bigEndian(EVP_PKEY* key, const char* name) {
    BIGNUM* number = nullptr;
    EVP_PKEY_get_bn_param(key, name, &number);
    std::string bytes(std::size_t(BN_num_bytes(number)), '\0');
    BN_bn2bin(number, reinterpret_cast<unsigned char*>(bytes.data()));
    BN_free(number);
    return bytes;
}

std::string sign(EVP_PKEY* key, const std::string& data) {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    std::size_t length = 0;
    EVP_DigestSignInit(context, nullptr, EVP_sha256(), nullptr, key);
    // The first call, with a null buffer, only reports the largest signature length. The second
    // call signs, and the resize trims to the length actually written.
    EVP_DigestSign(context, nullptr, &length, reinterpret_cast<const unsigned char*>(data.data()), data.size());
    std::string signature(length, '\0');
    EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &length,
                   reinterpret_cast<const unsigned char*>(data.data()), data.size());
    EVP_MD_CTX_free(context);
    signature.resize(length);
    return signature;
}

std::map<std::string, std::string> paramsOf(const httplib::Request& request) {
    std::map<std::string, std::string> params;
    // Repeated parameters collapse to the last value the multimap yields.
    for (const auto& [name, value] : request.params) params[name] = value;
    return params;
}

}  // namespace

// `otherKey_` is never published on /keys, so tokens it signs fail verification.
StandInProvider::StandInProvider() : key_(EVP_RSA_gen(2048)), otherKey_(EVP_RSA_gen(2048)) {
    server_.Get("/authorize", [this](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard lock(mutex_);
        authorize_ = paramsOf(request);
        const std::string back = authorize_["redirect_uri"];
        std::string query;
        switch (consent_) {
            case Consent::granted: {
                // Names come from the current count of stored codes. Redeeming code-1 erases it,
                // so the next grant is named code-1 again.
                const std::string code = "code-" + std::to_string(codes_.size() + 1);
                codes_[code] = authorize_;
                query = "code=" + code + "&state=" + authorize_["state"];
                break;
            }
            case Consent::refused: query = "error=access_denied&state=" + authorize_["state"]; break;
            // The client's state is ignored here, so the redirect carries a state the client never
            // sent.
            case Consent::forgedState: query = "code=forged&state=not-the-clients"; break;
        }
        // The scope is appended to every redirect, including refusals.
        response.set_redirect(back + "?" + query + "&scope=email%20profile%20openid");
    });
    server_.Post("/token", [this](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard lock(mutex_);
        ++tokenRequests_;
        httplib::Params posted;
        httplib::detail::parse_query_text(request.body, posted);  // this library leaves forms to the handler
        std::map<std::string, std::string> form;
        for (const auto& [name, value] : posted) form[name] = value;
        auto asked = codes_.find(form["code"]);
        // For an unknown code, `asked` is end(), and the short-circuit stops before
        // `asked->second` is read. The PKCE check hashes the posted verifier and compares it with
        // the challenge stored at /authorize.
        const bool holds = asked != codes_.end() && form["grant_type"] == "authorization_code" &&
                           form["client_id"] == kClientId && form["redirect_uri"] == asked->second["redirect_uri"] &&
                           asked->second["code_challenge_method"] == "S256" &&
                           platform::oauth::s256Challenge(form["code_verifier"]) == asked->second["code_challenge"];
        if (!holds) {
            response.status = 400;
            response.set_content(R"({"error":"invalid_grant"})", "application/json");
            return;
        }
        const std::string nonce = asked->second["nonce"];
        // Because the code is erased here, a second exchange of it gets 400 invalid_grant.
        codes_.erase(asked);  // a code is good once
        nlohmann::json tokens{{"access_token", "at"}, {"token_type", "Bearer"}, {"expires_in", 3599}, {"id_token", signedToken(nonce)}};
        response.set_content(tokens.dump(), "application/json");
    });
    server_.Get("/keys", [this](const httplib::Request&, httplib::Response& response) {
        // The "k1" here matches the `kid` written into each token header.
        nlohmann::json jwk{{"kty", "RSA"}, {"alg", "RS256"}, {"use", "sig"}, {"kid", "k1"},
                           {"n", platform::oauth::base64UrlEncode(bigEndian(key_, OSSL_PKEY_PARAM_RSA_N))},
                           {"e", platform::oauth::base64UrlEncode(bigEndian(key_, OSSL_PKEY_PARAM_RSA_E))}};
        response.set_content(nlohmann::json{{"keys", {jwk}}}.dump(), "application/json");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::yield();
}

StandInProvider::~StandInProvider() {
    server_.stop();
    thread_.join();
    // The keys are freed only after the join, because the handlers read them.
    EVP_PKEY_free(key_);
    EVP_PKEY_free(otherKey_);
}

platform::GoogleOAuthConfig StandInProvider::config() const {
    platform::GoogleOAuthConfig config;
    config.clientId = kClientId;
    config.authorizeEndpoint = base() + "/authorize";
    config.tokenEndpoint = base() + "/token";
    config.keysEndpoint = base() + "/keys";
    // The issuer is the `iss` that signedToken writes.
    config.issuers = {base()};
    return config;
}

std::string StandInProvider::signedToken(const std::string& nonce) {
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    nlohmann::json claims{{"iss", base()}, {"aud", kClientId}, {"azp", kClientId}, {"sub", "1045"},
                          {"iat", now}, {"exp", now + 3600}, {"nonce", nonce},
                          {"email", "hoa.nguyen@gmail.com"}, {"email_verified", true}, {"name", "Nguyễn Hoa"},
                          {"picture", "https://lh3.example/a/ACg8oc=s96-c"}};
    // The test's overrides replace claims of the same name, and a null override removes that
    // claim.
    claims.merge_patch(overrides_);
    const std::string signedPart = platform::oauth::base64UrlEncode(R"({"alg":"RS256","kid":"k1","typ":"JWT"})") + "." +
                                   platform::oauth::base64UrlEncode(claims.dump());
    // The signature covers "header.payload". This is called under `mutex_` from /token, so
    // `unknownKey_` and `overrides_` are read under the lock.
    return signedPart + "." + platform::oauth::base64UrlEncode(sign(unknownKey_ ? otherKey_ : key_, signedPart));
}

int StandInProvider::browse(const std::string& authorizeUrl) {
    // `authorizeUrl` must begin with base(); only the path and query after it are requested.
    const std::string path = authorizeUrl.substr(base().size());
    httplib::Client provider(base());
    auto consent = provider.Get(path);
    // Any answer but the 302 redirect yields 0.
    if (!consent || consent->status != 302) return 0;
    const std::string location = consent->get_header_value("Location");
    const std::size_t pathStart = location.find('/', std::string("http://").size());
    httplib::Client loopback(location.substr(0, pathStart));
    auto answer = loopback.Get(location.substr(pathStart));
    // The status is what the redirect target answered, or 0 if it could not be reached.
    return answer ? answer->status : 0;
}

void StandInProvider::setConsent(Consent consent) {
    std::lock_guard lock(mutex_);
    consent_ = consent;
}

void StandInProvider::setClaims(nlohmann::json overrides) {
    std::lock_guard lock(mutex_);
    overrides_ = std::move(overrides);
}

void StandInProvider::signWithUnknownKey() {
    std::lock_guard lock(mutex_);
    unknownKey_ = true;
}

std::map<std::string, std::string> StandInProvider::lastAuthorize() {
    std::lock_guard lock(mutex_);
    return authorize_;
}

int StandInProvider::tokenRequests() {
    std::lock_guard lock(mutex_);
    return tokenRequests_;
}

}  // namespace velmarin::testing
