#pragma once
// LoopbackGoogleSignIn: Google sign-in as a desktop program does it (OAuth 2.0 for native apps, RFC
// 8252, with OpenID Connect). A sign-in opens the provider's consent page in the system browser; the
// provider sends the browser back to http://127.0.0.1:<port>/, a one-time port this client listens on
// for that sign-in only. The request carries PKCE (S256, RFC 7636), a state and a nonce. The port
// answers only its own sign-in: a request whose state is not the sign-in's, or whose Host is not
// 127.0.0.1:<port>, is answered 400 and ignored (any program on the machine can reach the port), and the
// sign-in keeps waiting. The page answering the sign-in's own callback is written whole before the port
// closes. The code is exchanged at the token endpoint (with the verifier) and the identity token is
// verified (IdTokenVerifier: the provider's keys, issuer, audience, expiry, nonce) before its claims
// ("email", "name", "picture") become the profile.
// Endings, each with a Vietnamese text: consent refused, no answer within the timeout (a browser closed
// before answering ends so too), an exchange or a token that fails, the learner's cancel. Every ending
// (the client's end included) closes the port and joins its thread before the completion runs.
// Endpoints come with the configuration, so tests run the flow against a provider of their own.
// Thread safety: signIn, waitingAddress and cancel on the main actor, which the completion runs on;
// one listener thread a sign-in, owned by the client.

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
extern const char* const kGoogleTimeoutText;
extern const char* const kGoogleInvalidTokenText;
extern const char* const kGoogleCancelledText;

class LoopbackGoogleSignInClient final : public GoogleSignInClient {
public:
    using BrowserOpen = std::function<void(const std::string& url)>;
    // `open` shows the consent page (the program's: the desktop's browser).
    LoopbackGoogleSignInClient(GoogleOAuthConfig config, BrowserOpen open);
    ~LoopbackGoogleSignInClient() override;
    LoopbackGoogleSignInClient(const LoopbackGoogleSignInClient&) = delete;
    LoopbackGoogleSignInClient& operator=(const LoopbackGoogleSignInClient&) = delete;

    // A sign-in started while another is under way ends the earlier one as cancelled.
    void signIn(Completion completion) override;
    // The consent page's address until the provider's answer arrives (or the sign-in ends).
    std::optional<std::string> waitingAddress() const override;
    void cancel() override;

    class Flow;

private:
    const GoogleOAuthConfig config_;
    const BrowserOpen open_;
    std::shared_ptr<Flow> flow_;  // the last sign-in started; the only owner of its port and thread
};

// This system's client: the loopback flow in the desktop's browser with the configured identifier;
// without one every sign-in fails saying that Google sign-in is not configured.
std::shared_ptr<GoogleSignInClient> makeLinuxGoogleSignInClient();

}  // namespace velmarin::platform
