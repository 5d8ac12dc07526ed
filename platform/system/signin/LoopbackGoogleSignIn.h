#pragma once
// LoopbackGoogleSignIn: Google sign-in as a desktop program does it (OAuth 2.0 for native apps, RFC
// 8252, with OpenID Connect). A sign-in opens the provider's consent page in the system browser; the
// provider sends the browser back to http://127.0.0.1:<port>/, a one-time port this client listens on
// for that sign-in only. The request carries PKCE (S256, RFC 7636), a state and a nonce; an answer whose
// state is not the sign-in's ends it. The code is exchanged at the token endpoint (with the verifier)
// and the identity token is verified (IdTokenVerifier: the provider's keys, issuer, audience, expiry,
// nonce) before its claims ("email", "name", "picture") become the profile.
// Endings, each with a Vietnamese text: consent refused, a wrong state, no answer within the timeout
// (a browser closed before answering ends so too), an exchange or a token that fails.
// Endpoints come with the configuration, so tests run the flow against a provider of their own.
// Thread safety: signIn on the main actor, which completes there; one listener thread a sign-in.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "system/signin/GoogleSignIn.h"

namespace velmarin::platform {

struct GoogleOAuthConfig {
    std::string clientId;
    // Google hands desktop clients a "secret" that is not one (it ships in the program); sent when set.
    std::optional<std::string> clientSecret;
    std::string authorizeEndpoint = "https://accounts.google.com/o/oauth2/v2/auth";
    std::string tokenEndpoint = "https://oauth2.googleapis.com/token";
    std::string keysEndpoint = "https://www.googleapis.com/oauth2/v3/certs";
    std::vector<std::string> issuers = {"https://accounts.google.com", "accounts.google.com"};
    std::chrono::seconds timeout{300};

    // VELMARIN_GOOGLE_CLIENT_ID (and VELMARIN_GOOGLE_CLIENT_SECRET when set) with Google's endpoints.
    static std::optional<GoogleOAuthConfig> fromEnvironment();
};

extern const char* const kGoogleConsentRefusedText;
extern const char* const kGoogleWrongStateText;
extern const char* const kGoogleTimeoutText;
extern const char* const kGoogleInvalidTokenText;

class LoopbackGoogleSignInClient final : public GoogleSignInClient {
public:
    using BrowserOpen = std::function<void(const std::string& url)>;
    // `open` shows the consent page (the program's: the desktop's browser).
    LoopbackGoogleSignInClient(GoogleOAuthConfig config, BrowserOpen open);
    void signIn(Completion completion) override;

private:
    const GoogleOAuthConfig config_;
    const BrowserOpen open_;
};

}  // namespace velmarin::platform
