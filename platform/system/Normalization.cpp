/*
 * Normalizes UTF-8 text to NFC with ICU and compares texts by their NFC forms; invalid UTF-8 or an
 * ICU failure yields no result.
 */
#include "system/Normalization.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include "system/Utf8.h"

namespace velmarin::platform {

std::optional<std::string> nfc(std::string_view text) {
    if (!isValidUtf8(text)) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return std::nullopt;
    const auto source = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    const icu::UnicodeString normal = normalizer->normalize(source, status);
    if (U_FAILURE(status)) return std::nullopt;
    std::string out;
    normal.toUTF8String(out);
    return out;
}

// Equal only when `a` normalizes and matches; an invalid `b` gives none, which never equals an
// engaged `left`, so either input being invalid gives false.
bool canonicallyEqual(std::string_view a, std::string_view b) {
    const auto left = nfc(a);
    return left && left == nfc(b);
}

}  // namespace velmarin::platform
