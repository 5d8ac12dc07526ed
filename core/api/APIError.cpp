#include "api/APIError.h"

#include <optional>

namespace velmarin {

std::string APIError::errorDescription() const {
    switch (kind_) {
        case Kind::transport: return "Lỗi kết nối: " + message_;
        case Kind::http: return "Lỗi " + std::to_string(status_) + ": " + message_;
        case Kind::decoding: return "Lỗi dữ liệu: " + message_;
        case Kind::encoding: return message_;
    }
    return message_;
}

namespace {

// Decodes one code point at `i`; nullopt on any ill-formed sequence (overlong forms, surrogates,
// values past U+10FFFF, truncation).
std::optional<char32_t> nextCodePoint(const std::string& s, std::size_t& i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char b0 = byte(i);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    std::size_t length;
    char32_t cp;
    char32_t minimum;
    if ((b0 & 0xE0) == 0xC0) { length = 2; cp = b0 & 0x1F; minimum = 0x80; }
    else if ((b0 & 0xF0) == 0xE0) { length = 3; cp = b0 & 0x0F; minimum = 0x800; }
    else if ((b0 & 0xF8) == 0xF0) { length = 4; cp = b0 & 0x07; minimum = 0x10000; }
    else return std::nullopt;
    if (i + length > s.size()) return std::nullopt;
    for (std::size_t k = 1; k < length; ++k) {
        unsigned char b = byte(i + k);
        if ((b & 0xC0) != 0x80) return std::nullopt;
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    i += length;
    return cp;
}

bool extendsCluster(char32_t cp) {
    return (cp >= 0x0300 && cp <= 0x036F) || (cp >= 0x1AB0 && cp <= 0x1AFF) ||
           (cp >= 0x1DC0 && cp <= 0x1DFF) || (cp >= 0x20D0 && cp <= 0x20FF) ||
           (cp >= 0xFE20 && cp <= 0xFE2F) || (cp >= 0xFE00 && cp <= 0xFE0F) ||
           (cp >= 0xE0100 && cp <= 0xE01EF) || (cp >= 0x1F3FB && cp <= 0x1F3FF) ||
           cp == 0x200D || cp == 0x3099 || cp == 0x309A;
}

}  // namespace

bool isValidUtf8(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size())
        if (!nextCodePoint(text, i)) return false;
    return true;
}

std::string bodyExcerpt(const std::string& body, std::size_t limit) {
    if (!isValidUtf8(body)) return "";
    std::size_t i = 0;
    std::size_t clusters = 0;
    char32_t previous = 0;
    while (i < body.size()) {
        std::size_t start = i;
        char32_t cp = *nextCodePoint(body, i);
        bool joins = start > 0 && (extendsCluster(cp) || previous == 0x200D || (previous == U'\r' && cp == U'\n'));
        if (!joins) {
            if (clusters == limit) return body.substr(0, start);
            ++clusters;
        }
        previous = cp;
    }
    return body;
}

}  // namespace velmarin
