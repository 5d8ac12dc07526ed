#pragma once
// GoogleSignIn: the stand-in of the sign-in client for Google accounts (OAuth 2.0 and OpenID
// Connect). The client is configured by a client identifier, which the platform reads from the
// application's information dictionary; here it is the environment variable named by
// kClientIdentifierKey (VELMARIN_GOOGLE_CLIENT_ID). Without it the application counts Google
// sign-in as not configured. With it, this system's client (makeLinuxGoogleSignInClient) runs the
// provider's flow in the desktop's browser (LoopbackGoogleSignIn); tests hand a scripted client or
// one pointed at a provider of their own.
// Thread safety: the configuration from any thread; signIn on the main actor.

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

    // The configured client identifier (present counts, even empty), or none.
    static std::optional<std::string> configuredClientIdentifier();
};

// This system's client: the loopback flow in the desktop's browser with the configured identifier;
// without one every sign-in fails saying that Google sign-in is not configured.
std::shared_ptr<GoogleSignInClient> makeLinuxGoogleSignInClient();

}  // namespace velmarin::platform
