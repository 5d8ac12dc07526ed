#pragma once
// EmailAddress: whether a text can be an account's e-mail address, the one rule the sign-in form and
// the study server share: something on each side of an "@", and no control characters. Anything more
// (a deliverable domain) is the mail system's to know.
// Thread safety: a pure function.

#include <string_view>

namespace velmarin {

inline constexpr const char* kBadEmailText = "Email không hợp lệ";

inline bool isEmailAddress(std::string_view text) {
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f) return false;
    const auto at = text.find('@');
    return at != std::string_view::npos && at > 0 && at + 1 < text.size();
}

}  // namespace velmarin
