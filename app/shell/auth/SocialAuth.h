#pragma once
// SocialAuth: what the two providers give, turned into one SocialCredential for the model's provider
// sign-in. credential(from:) reads an Apple ID credential (its e-mail, else the "email" claim of its
// identity token); googleConfigured says whether a client identifier of the Google sign-in client is
// configured; signInGoogle runs the client it is handed (which must outlive the sign-in) over the
// foreground window. No token is verified here: tokens only travel on to the server.
// Thread safety: credential and googleConfigured anywhere; signInGoogle on the main actor.

#include <optional>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "runtime/Task.h"
#include "system/signin/AppleSignIn.h"
#include "system/signin/GoogleSignIn.h"

namespace velmarin {

struct SocialCredential {
    std::string provider{};  // "apple" or "google"
    std::string email{};
    std::optional<std::string> name{};
    std::optional<std::string> identityToken{};
    std::optional<std::string> avatarUrl{};
    friend bool operator==(const SocialCredential&, const SocialCredential&) = default;
};

struct SocialAuthError {
    enum class Kind { provider, cancelled, missingEmail };
    Kind kind = Kind::provider;
    std::string message{};  // provider only

    static SocialAuthError provider(std::string text) { return {Kind::provider, std::move(text)}; }
    static SocialAuthError cancelled() { return {Kind::cancelled, {}}; }
    static SocialAuthError missingEmail() { return {Kind::missingEmail, {}}; }
    // The carried message; "Đã hủy đăng nhập"; "Không lấy được email từ tài khoản".
    std::string errorDescription() const;
};

class SocialAuth {
public:
    static std::optional<SocialCredential> credential(const platform::AppleIDCredential& apple);
    static bool googleConfigured();
    static runtime::Task<tl::expected<SocialCredential, SocialAuthError>> signInGoogle(platform::GoogleSignInClient& client);

private:
    static std::optional<std::string> jwtEmail(std::string_view token);
};

}  // namespace velmarin
