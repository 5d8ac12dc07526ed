#pragma once
// GoogleSignIn: the stand-in of the sign-in client for Google accounts (OAuth 2.0 and OpenID
// Connect). The client is configured by a client identifier, which the platform reads from the
// application's information dictionary; here it is the environment variable named by
// kClientIdentifierKey (VELMARIN_GOOGLE_CLIENT_ID). Without it the application counts Google
// sign-in as not configured. With it, this system's client (makeLinuxGoogleSignInClient, in
// LoopbackGoogleSignIn.h) runs the provider's flow in the desktop's browser; tests hand a scripted
// client or one pointed at a provider of their own. A client outlives its sign-ins: going, it ends the one under
// way as cancelled.
// Thread safety: the configuration from any thread; signIn, waitingAddress and cancel on the main actor.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <tl/expected.hpp>

namespace velmarin::platform {

struct GoogleProfile {
    std::string email{};
    std::string name{};
    // The picture's address without a size; imageURL() asks for one (absent: no picture).
    std::optional<std::string> imageBaseURL{};
    std::optional<std::string> imageURL(int dimension) const;
};

struct GoogleUser {
    std::optional<GoogleProfile> profile{};
    std::optional<std::string> idToken{};
};

struct GoogleSignInError {
    static constexpr int unknown = -1, canceled = -5;
    int code = unknown;
    std::string localizedDescription{};
};

class GoogleSignInClient {
public:
    using Completion = std::function<void(tl::expected<GoogleUser, GoogleSignInError>)>;
    static constexpr const char* kClientIdentifierKey = "VELMARIN_GOOGLE_CLIENT_ID";

    virtual ~GoogleSignInClient() = default;
    // Presents the provider's own sign-in and completes once, on the main actor.
    virtual void signIn(Completion completion) = 0;
    // While a sign-in waits on the learner outside the program (the consent page in the browser): the
    // address of that page, for the screen to show (to copy into a browser). None otherwise. Main actor.
    virtual std::optional<std::string> waitingAddress() const { return std::nullopt; }
    // The learner's cancel of the sign-in under way: it completes with `canceled`, and whatever it held
    // open is closed, before this returns. Nothing when none is under way. Main actor.
    virtual void cancel() {}

    // The configured client identifier (present counts, even empty), or none.
    static std::optional<std::string> configuredClientIdentifier();
};

}  // namespace velmarin::platform
