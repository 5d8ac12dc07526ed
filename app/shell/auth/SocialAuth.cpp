/*
 * Turns what the Apple and Google providers return into one SocialCredential. Apple credentials
 * are read synchronously: the identity token must be valid UTF-8, and when the credential carries
 * no e-mail the token's second segment is base64url-decoded and its JSON "email" claim is read.
 * Google sign-in is a coroutine. It checks the configuration and that a window is active, then
 * suspends on GoogleSignInAwaiter until the client completes, and maps the client's error codes
 * onto SocialAuthError kinds.
 */
#include "shell/auth/SocialAuth.h"

#include <coroutine>
#include <cstdint>
#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "runtime/MainActor.h"
#include "system/Utf8.h"
#include "system/signin/GoogleSignIn.h"
#include "ui/Host.h"

namespace velmarin {

namespace {

// Standard base64 (RFC 4648, section 4) with padding; none for any other character or a length that
// is not a multiple of 4.
std::optional<std::vector<std::uint8_t>> decodeBase64(std::string_view text) {
    // Maps one character of the standard alphabet to its 6-bit value, or -1 for anything else, the
    // URL-safe '-' and '_' included.
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    // Each 4-character group yields up to 3 bytes. For example, 'QQ==' decodes to the single byte
    // 0x41: the two values give 12 bits, the two '=' shift in 12 zero bits, and only the top byte
    // is kept.
    if (text.size() % 4 != 0) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int padding = 0;
        std::uint32_t group = 0;
        for (std::size_t j = 0; j < 4; ++j) {
            const char c = text[i + j];
            if (c == '=') {
                // Padding only at the end of the last group, and at most two.
                if (!last || j < 2) return std::nullopt;
                ++padding;
                // The shift keeps the decoded bits aligned as if a zero value stood in the padded
                // place.
                group <<= 6;
                continue;
            }
            // A data character after '=' in the same group is rejected, so '=' can only close the
            // last group.
            if (padding) return std::nullopt;
            const int v = value(c);
            if (v < 0) return std::nullopt;
            group = (group << 6) | std::uint32_t(v);
        }
        bytes.push_back(std::uint8_t(group >> 16));
        if (padding < 2) bytes.push_back(std::uint8_t(group >> 8));
        if (padding < 1) bytes.push_back(std::uint8_t(group));
    }
    return bytes;
}

bool validUtf8(const std::vector<std::uint8_t>& bytes) {
    return platform::isValidUtf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Awaits the Google client's single completion; resumes on the main actor's next turn.
class GoogleSignInAwaiter {
public:
    explicit GoogleSignInAwaiter(platform::GoogleSignInClient& client) : client_(client) {}
    // Always suspends, so the client is started from await_suspend.
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> caller) {
        // The flag is shared so it lives in whatever copy of the callback the client keeps.
        auto done = std::make_shared<bool>(false);
        client_.signIn([this, caller, done](tl::expected<platform::GoogleUser, platform::GoogleSignInError> result) {
            if (*done) return;  // a client completes once; a second call would resume a finished frame
            *done = true;
            result_.emplace(std::move(result));
            // The result is stored before the resume is posted. Resuming through the main actor's
            // queue rather than inline means a completion fired inside signIn never resumes the
            // coroutine before await_suspend returns. Capturing this relies on the awaiter staying
            // in the suspended frame until then.
            runtime::MainActor::post([caller] { caller.resume(); });
        });
    }
    // Moves the stored result out. It is always set by now, because the resume is only posted
    // after emplace.
    tl::expected<platform::GoogleUser, platform::GoogleSignInError> await_resume() { return std::move(*result_); }

private:
    platform::GoogleSignInClient& client_;
    std::optional<tl::expected<platform::GoogleUser, platform::GoogleSignInError>> result_;
};

}  // namespace

// A kind outside the switch falls through to the carried message.
std::string SocialAuthError::errorDescription() const {
    switch (kind) {
        case Kind::provider: return message;
        case Kind::cancelled: return "Đã hủy đăng nhập";
        case Kind::missingEmail: return "Không lấy được email từ tài khoản";
    }
    return message;
}

// Splits on '.', drops empty segments, and takes the second non-empty one as the payload. A token
// with fewer than two non-empty segments gives no e-mail.
std::optional<std::string> SocialAuth::jwtEmail(std::string_view token) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (start <= token.size()) {
        const std::size_t dot = token.find('.', start);
        const std::size_t end = dot == std::string_view::npos ? token.size() : dot;
        if (end > start) pieces.push_back(token.substr(start, end - start));
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    if (pieces.size() < 2) return std::nullopt;
    std::string payload(pieces[1]);
    // Rewrites the URL-safe alphabet into the standard one that decodeBase64 accepts.
    for (char& c : payload) {
        if (c == '-') c = '+';
        else if (c == '_') c = '/';
    }
    // Pads the payload to a multiple of 4. A 10-character payload gets two '=' and a 12-character
    // one gets none. A length of 4k+1 gets three, which decodeBase64 then rejects.
    payload.append((4 - payload.size() % 4) % 4, '=');
    auto bytes = decodeBase64(payload);
    if (!bytes) return std::nullopt;
    // Non-throwing parse: malformed JSON comes back discarded instead of raising.
    auto object = nlohmann::json::parse(bytes->begin(), bytes->end(), nullptr, false);
    if (object.is_discarded() || !object.is_object()) return std::nullopt;
    auto email = object.find("email");
    if (email == object.end() || !email->is_string()) return std::nullopt;
    return email->get<std::string>();
}

std::optional<SocialCredential> SocialAuth::credential(const platform::AppleIDCredential& apple) {
    // A missing token, or one that is not valid UTF-8, gives no credential even when the
    // credential carries an e-mail.
    if (!apple.identityToken || !validUtf8(*apple.identityToken)) return std::nullopt;
    const std::string token(apple.identityToken->begin(), apple.identityToken->end());
    // The credential's own e-mail wins, and the token claim is read only when it is absent. Either
    // one must contain '@'.
    std::optional<std::string> email = apple.email ? apple.email : jwtEmail(token);
    if (!email || email->find('@') == std::string::npos) return std::nullopt;
    std::optional<std::string> name;
    if (apple.fullName) {
        std::string joined;
        bool any = false;
        // Joins whichever of the given and family names are present with one space. Both give
        // "given family", one alone gives just that part, and neither leaves the name unset.
        for (const auto* part : {&apple.fullName->givenName, &apple.fullName->familyName}) {
            if (!*part) continue;
            if (any) joined += ' ';
            joined += **part;
            any = true;
        }
        if (any) name = joined;
    }
    // Apple credentials carry no avatar address.
    return SocialCredential{"apple", *email, name, token, std::nullopt};
}

bool SocialAuth::googleConfigured() { return platform::GoogleSignInClient::configuredClientIdentifier().has_value(); }

runtime::Task<tl::expected<SocialCredential, SocialAuthError>> SocialAuth::signInGoogle(platform::GoogleSignInClient& client) {
    // Fails at once, without starting the client, when no client identifier is configured. The
    // message names the missing key.
    if (!googleConfigured())
        co_return tl::unexpected(SocialAuthError::provider(
            std::string("Chưa cấu hình đăng nhập Google: thiếu mã khách (") +
            platform::GoogleSignInClient::kClientIdentifierKey + ")"));
    // The window to present over: the first one in the foreground.
    bool foreground = false;
    // Only checks that some live host is in the active phase; the client is not handed that host
    // here.
    for (ui::Host* host : ui::Host::live()) {
        if (host->values().scenePhase == ui::ScenePhase::active) {
            foreground = true;
            break;
        }
    }
    if (!foreground) co_return tl::unexpected(SocialAuthError::provider("Không có màn hình để hiện Google Sign-In"));

    GoogleSignInAwaiter signIn(client);
    auto result = co_await signIn;
    if (!result) {
        // Only the client's canceled code becomes a cancelled error. Every other failure keeps the
        // client's localized text as a provider error.
        if (result.error().code == platform::GoogleSignInError::canceled) co_return tl::unexpected(SocialAuthError::cancelled());
        co_return tl::unexpected(SocialAuthError::provider(result.error().localizedDescription));
    }
    const platform::GoogleUser& user = *result;
    // A user without a profile fails with kind provider, carrying the missing-email text, not with
    // kind missingEmail.
    if (!user.profile) co_return tl::unexpected(SocialAuthError::provider(SocialAuthError::missingEmail().errorDescription()));
    // Takes the profile's e-mail, name and image address, with the ID token as the identity token.
    co_return SocialCredential{"google", user.profile->email, user.profile->name, user.idToken, user.profile->imageURL(96)};
}

}  // namespace velmarin
