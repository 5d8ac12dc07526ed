#pragma once
// Normalization: Unicode canonical composition (NFC, ICU), the one way texts are compared "by canonical
// equivalence" across the program: か + U+3099 and が give the same NFC text. Any thread.

#include <optional>
#include <string>
#include <string_view>

namespace velmarin::platform {

// The NFC form of valid UTF-8; nullopt for text that is not valid UTF-8 (it equals nothing).
std::optional<std::string> nfc(std::string_view text);

// True when both are valid UTF-8 and canonically equivalent.
bool canonicallyEqual(std::string_view a, std::string_view b);

}  // namespace velmarin::platform
