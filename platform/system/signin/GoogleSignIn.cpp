#include "system/signin/GoogleSignIn.h"

#include <cstdlib>

namespace velmarin::platform {

namespace {

class LinuxGoogleSignInClient final : public GoogleSignInClient {
public:
    void signIn(Completion completion) override {
        completion(tl::unexpected(GoogleSignInError{
            GoogleSignInError::unknown,
            "Bản Linux chưa có trình đăng nhập Google (cần một OAuth client cho máy tính) — hãy dùng email."}));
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

std::shared_ptr<GoogleSignInClient> makeLinuxGoogleSignInClient() { return std::make_shared<LinuxGoogleSignInClient>(); }

}  // namespace velmarin::platform
