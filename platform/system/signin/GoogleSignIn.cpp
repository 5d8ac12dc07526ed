#include "system/signin/GoogleSignIn.h"

#include <cstdlib>

#include "system/BrowserOpener.h"
#include "system/signin/LoopbackGoogleSignIn.h"

namespace velmarin::platform {

namespace {

class UnconfiguredGoogleSignInClient final : public GoogleSignInClient {
public:
    void signIn(Completion completion) override {
        completion(tl::unexpected(GoogleSignInError{
            GoogleSignInError::unknown, std::string("Chưa cấu hình đăng nhập Google: thiếu mã khách (") + kClientIdentifierKey + ")"}));
    }
};

}  // namespace

std::optional<std::string> GoogleProfile::imageURL(int dimension) const {
    if (!imageBaseURL) return std::nullopt;
    return *imageBaseURL + "=s" + std::to_string(dimension);
}

std::optional<std::string> GoogleSignInClient::configuredClientIdentifier() {
    const char* value = std::getenv(kClientIdentifierKey);
    if (!value) return std::nullopt;  // present counts, whatever it holds
    return std::string(value);
}

std::shared_ptr<GoogleSignInClient> makeLinuxGoogleSignInClient() {
    auto config = GoogleOAuthConfig::fromEnvironment();
    if (!config) return std::make_shared<UnconfiguredGoogleSignInClient>();
    return std::make_shared<LoopbackGoogleSignInClient>(*config, [](const std::string& url) { openInBrowser(url, "velmarin"); });
}

}  // namespace velmarin::platform
