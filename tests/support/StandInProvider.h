#pragma once
// StandInProvider: a small OpenID Connect provider of the tests' own on 127.0.0.1: an authorize
// endpoint that answers as the learner's choice on the consent page would (a redirect to the client's
// loopback address with a code, or access_denied, or another state), a token endpoint that checks
// the code, the redirect address and PKCE's verifier against the request and hands out an identity
// token signed with its own RSA key, and the key set that publishes that key. Claims can be changed
// per test to make a token the client must refuse. Thread safety: any thread.

#include <openssl/evp.h>

#include <httplib.h>

#include <map>
#include <mutex>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "system/signin/LoopbackGoogleSignIn.h"

namespace velmarin::testing {

class StandInProvider {
public:
    enum class Consent { granted, refused, forgedState };

    StandInProvider();
    ~StandInProvider();

    platform::GoogleOAuthConfig config() const;
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

    // The browser: follows the consent page's redirect to the client's loopback address, as a browser
    // would; answers the loopback's status (0 when it could not be reached).
    int browse(const std::string& authorizeUrl);

    void setConsent(Consent consent);
    // Claims merged over the token's own (issuer, audience, nonce, times, e-mail, name, picture).
    void setClaims(nlohmann::json overrides);
    // Signs tokens with a key the key set does not publish.
    void signWithUnknownKey();
    std::map<std::string, std::string> lastAuthorize();
    int tokenRequests();

    static constexpr const char* kClientId = "velmarin-test.apps.example";

private:
    std::string signedToken(const std::string& nonce);

    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    EVP_PKEY* key_ = nullptr;
    EVP_PKEY* otherKey_ = nullptr;
    std::mutex mutex_;
    Consent consent_ = Consent::granted;
    nlohmann::json overrides_ = nlohmann::json::object();
    bool unknownKey_ = false;
    std::map<std::string, std::string> authorize_;
    std::map<std::string, std::map<std::string, std::string>> codes_;  // code -> its authorize request
    int tokenRequests_ = 0;
};

}  // namespace velmarin::testing
