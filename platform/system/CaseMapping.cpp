/*
 * Converts UTF-8 text to an ICU UnicodeString, applies a root-locale case mapping in place, and
 * converts the result back to UTF-8; invalid UTF-8 skips ICU and comes back as a copy.
 */
#include "system/CaseMapping.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "system/Utf8.h"

namespace velmarin::platform {

namespace {
template <class Map>
std::string mapped(std::string_view text, Map map) {
    // Checked first, so malformed bytes never reach ICU's conversion and return exactly as given.
    if (!isValidUtf8(text)) return std::string(text);
    auto unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    map(unicode);
    std::string out;
    unicode.toUTF8String(out);
    return out;
}
}  // namespace

std::string lowercased(std::string_view text) {
    return mapped(text, [](icu::UnicodeString& s) { s.toLower(icu::Locale::getRoot()); });
}

std::string uppercased(std::string_view text) {
    return mapped(text, [](icu::UnicodeString& s) { s.toUpper(icu::Locale::getRoot()); });
}

}  // namespace velmarin::platform
