/*
 * Supplies the Linux Apple sign-in provider. It reports itself unavailable and fails every request
 * with the not-handled code and the unavailable text.
 */
#include "system/signin/AppleSignIn.h"

namespace velmarin::platform {

const char* const kAppleSignInUnavailableText = "Đăng nhập bằng Apple không có trên Linux — hãy dùng email hoặc Google.";

namespace {

class UnavailableAppleSignIn final : public AppleSignIn {
public:
    bool isAvailable() const override { return false; }
    void authorize(std::vector<AppleIDScope>, Completion completion) override {
        // Completes before authorize returns, which the interface allows.
        completion(tl::unexpected(AuthorizationError{AuthorizationError::notHandled, kAppleSignInUnavailableText}));
    }
};

}  // namespace

std::shared_ptr<AppleSignIn> makeUnavailableAppleSignIn() { return std::make_shared<UnavailableAppleSignIn>(); }

}  // namespace velmarin::platform
