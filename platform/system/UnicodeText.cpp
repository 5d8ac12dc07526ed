#include "system/UnicodeText.h"

#include "system/Utf8.h"

namespace velmarin::platform {

namespace {

// The byte count of the character at `at`: 1 for a byte that is not well-formed UTF-8.
std::size_t characterLength(std::string_view text, std::size_t at) {
    const Utf8Sequence sequence = readUtf8(text, at);
    return sequence.wellFormed() ? sequence.length : 1;
}

}  // namespace

std::string cutForMessage(std::string_view text, std::size_t maxCharacters) {
    std::size_t at = 0, count = 0;
    while (at < text.size() && count < maxCharacters) {
        at += characterLength(text, at);
        ++count;
    }
    if (at >= text.size()) return std::string(text);
    return std::string(text.substr(0, at)) + "…";
}

}  // namespace velmarin::platform
