#include "system/intents/AppShortcut.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include "system/Utf8.h"

namespace velmarin::intents {

namespace {
// NFC of valid UTF-8; text that is not valid UTF-8 matches nothing.
std::optional<std::string> nfc(std::string_view text) {
    if (!platform::isValidUtf8(text)) return std::nullopt;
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
}  // namespace

std::string phraseText(std::string_view phrase, std::string_view applicationName) {
    return std::string(phrase) + std::string(applicationName);
}

const AppShortcut* shortcutForPhrase(const std::vector<AppShortcut>& shortcuts, std::string_view text,
                                     std::string_view applicationName) {
    const auto wanted = nfc(text);
    if (!wanted) return nullptr;
    for (const auto& shortcut : shortcuts)
        for (const auto& phrase : shortcut.phrases)
            if (nfc(phraseText(phrase, applicationName)) == wanted) return &shortcut;
    return nullptr;
}

}  // namespace velmarin::intents
