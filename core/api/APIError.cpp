/*
 * Turns an APIError into learner-facing text and cuts a response body to a number of
 * user-perceived characters. bodyExcerpt walks code points and groups them with a simplified rule:
 * extendsCluster and the previous code point decide whether a code point starts a new character.
 */
#include "api/APIError.h"

#include "system/Utf8.h"

namespace velmarin {

std::string APIError::errorDescription() const {
    switch (kind_) {
        case Kind::transport: return "Lỗi kết nối: " + message_;
        case Kind::http: return "Lỗi " + std::to_string(status_) + ": " + message_;
        case Kind::decoding: return "Lỗi dữ liệu: " + message_;
        case Kind::encoding: return message_;
    }
    // Reached only for a kind value outside the four cases.
    return message_;
}

namespace {

// Code points that attach to the preceding character instead of starting a new one.
bool extendsCluster(char32_t cp) {
    return (cp >= 0x0300 && cp <= 0x036F) || (cp >= 0x1AB0 && cp <= 0x1AFF) ||
           (cp >= 0x1DC0 && cp <= 0x1DFF) || (cp >= 0x20D0 && cp <= 0x20FF) ||
           (cp >= 0xFE20 && cp <= 0xFE2F) || (cp >= 0xFE00 && cp <= 0xFE0F) ||
           (cp >= 0xE0100 && cp <= 0xE01EF) || (cp >= 0x1F3FB && cp <= 0x1F3FF) ||
           cp == 0x200D || cp == 0x3099 || cp == 0x309A;
}

}  // namespace

std::string bodyExcerpt(const std::string& body, std::size_t limit) {
    if (!platform::isValidUtf8(body)) return "";
    std::size_t i = 0;
    std::size_t clusters = 0;
    char32_t previous = 0;
    while (i < body.size()) {
        const std::size_t start = i;
        const platform::Utf8Sequence character = platform::readUtf8(body, i);  // well-formed: checked above
        const char32_t cp = character.codePoint;
        i += character.length;
        // The first code point always starts a character, even when it is a mark; anything after a
        // zero-width join attaches. Example: "e" followed by a combining accent counts as one.
        bool joins = start > 0 && (extendsCluster(cp) || previous == 0x200D || (previous == U'\r' && cp == U'\n'));
        if (!joins) {
            // The cut is made when the character after the last counted one starts, so the last
            // counted character keeps its marks. A limit of 0 returns "".
            if (clusters == limit) return body.substr(0, start);
            ++clusters;
        }
        previous = cp;
    }
    return body;
}

}  // namespace velmarin
