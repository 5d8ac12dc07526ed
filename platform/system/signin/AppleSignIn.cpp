#include "system/signin/AppleSignIn.h"

#include <mutex>

namespace velmarin::platform {

const char* const kAppleSignInUnavailableText = "Đăng nhập bằng Apple không có trên Linux — hãy dùng email hoặc Google.";

namespace {

class UnavailableAppleSignIn final : public AppleSignIn {
public:
    bool isAvailable() const override { return false; }
    void authorize(std::vector<AppleIDScope>, Completion completion) override {
        completion(tl::unexpected(AuthorizationError{AuthorizationError::notHandled, kAppleSignInUnavailableText}));
    }
};

std::mutex currentMutex;
std::shared_ptr<AppleSignIn> currentProvider;  // Guarded by currentMutex.

}  // namespace

std::shared_ptr<AppleSignIn> makeUnavailableAppleSignIn() { return std::make_shared<UnavailableAppleSignIn>(); }

std::shared_ptr<AppleSignIn> AppleSignIn::current() {
    std::lock_guard lock(currentMutex);
    if (!currentProvider) currentProvider = makeUnavailableAppleSignIn();
    return currentProvider;
}

void AppleSignIn::setCurrent(std::shared_ptr<AppleSignIn> provider) {
    std::lock_guard lock(currentMutex);
    currentProvider = std::move(provider);
}

}  // namespace velmarin::platform
