#pragma once
// AppleSignIn: the stand-in of the system's Sign in with Apple. On the platform, a button runs an
// authorisation request for the scopes asked (e-mail, full name) and completes with an Apple ID
// credential or an authorisation error. Linux has no Apple ID service, so the provider of this
// system (makeUnavailableAppleSignIn) reports itself unavailable and every request fails with a
// Vietnamese text that says so; tests hand a scripted provider.
// Thread safety: a provider is called on the main actor.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <tl/expected.hpp>

namespace velmarin::platform {

struct PersonNameComponents {
    std::optional<std::string> givenName{};
    std::optional<std::string> familyName{};
};

// What Apple hands over for an Apple ID: the identity token (a JSON Web Token, as bytes), and the
// e-mail and full name, which Apple gives only at the first authorisation of an application.
struct AppleIDCredential {
    std::string user{};
    std::optional<std::vector<std::uint8_t>> identityToken{};
    std::optional<std::string> email{};
    std::optional<PersonNameComponents> fullName{};
};

// A saved password offered instead of an Apple ID: another kind of credential.
struct PasswordCredential {
    std::string user{};
    std::string password{};
};

using AuthorizationCredential = std::variant<AppleIDCredential, PasswordCredential>;

struct AuthorizationError {
    // The platform's codes: 1000 unknown, 1001 cancelled by the learner, 1002 invalid response,
    // 1003 not handled, 1004 failed.
    static constexpr int unknown = 1000, canceled = 1001, invalidResponse = 1002, notHandled = 1003, failed = 1004;
    int code = unknown;
    std::string localizedDescription{};
};

enum class AppleIDScope { email, fullName };

class AppleSignIn {
public:
    using Completion = std::function<void(tl::expected<AuthorizationCredential, AuthorizationError>)>;
    virtual ~AppleSignIn() = default;
    virtual bool isAvailable() const = 0;
    // Completes once, on the main actor (possibly before returning).
    virtual void authorize(std::vector<AppleIDScope> scopes, Completion completion) = 0;
};

// "Đăng nhập bằng Apple không có trên Linux — hãy dùng email hoặc Google."
extern const char* const kAppleSignInUnavailableText;
std::shared_ptr<AppleSignIn> makeUnavailableAppleSignIn();

}  // namespace velmarin::platform
