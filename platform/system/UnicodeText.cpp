#include "system/UnicodeText.h"

#include <unicode/uchar.h>

#include "system/Utf8.h"

namespace velmarin::platform {

namespace {

// The character at `at`: its byte count and whether it is white space.
struct Character {
    std::size_t length;
    bool white;
};

Character characterAt(std::string_view text, std::size_t at) {
    const Utf8Sequence sequence = readUtf8(text, at);
    if (!sequence.wellFormed()) return {1, false};
    return {sequence.length, u_isUWhiteSpace(static_cast<UChar32>(sequence.codePoint)) != 0};
}

}  // namespace

bool isBlank(std::string_view text) { return trimmedWhiteSpace(text).empty(); }

std::string_view trimmedWhiteSpace(std::string_view text) {
    std::size_t first = 0;
    while (first < text.size()) {
        const Character c = characterAt(text, first);
        if (!c.white) break;
        first += c.length;
    }
    // The end of the last character that is not white space.
    std::size_t last = first;
    for (std::size_t at = first; at < text.size();) {
        const Character c = characterAt(text, at);
        at += c.length;
        if (!c.white) last = at;
    }
    return text.substr(first, last - first);
}

std::string cutForMessage(std::string_view text, std::size_t maxCharacters) {
    std::size_t at = 0, count = 0;
    while (at < text.size() && count < maxCharacters) {
        at += characterAt(text, at).length;
        ++count;
    }
    if (at >= text.size()) return std::string(text);
    return std::string(text.substr(0, at)) + "…";
}

}  // namespace velmarin::platform
