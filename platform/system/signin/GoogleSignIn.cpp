/*
 * Builds sized picture addresses and reads the Google client identifier from the environment.
 */
#include "system/signin/GoogleSignIn.h"

#include <cstdlib>

namespace velmarin::platform {

std::optional<std::string> GoogleProfile::imageURL(int dimension) const {
    if (!imageBaseURL) return std::nullopt;
    // For example, base "…/photo" with dimension 96 gives "…/photo=s96".
    return *imageBaseURL + "=s" + std::to_string(dimension);
}

std::optional<std::string> GoogleSignInClient::configuredClientIdentifier() {
    const char* value = std::getenv(kClientIdentifierKey);
    if (!value) return std::nullopt;  // present counts, whatever it holds
    return std::string(value);
}

}  // namespace velmarin::platform
