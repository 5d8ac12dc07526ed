#include "corpus/Utf8.h"

#include <cstdint>

namespace velmarin::native {
namespace {

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Decodes the character starting at `at`; `length` receives its byte count.
char32_t decode(std::string_view s, size_t at, size_t& length) {
    const auto b = static_cast<unsigned char>(s[at]);
    if (b < 0x80) {
        length = 1;
        return b;
    }
    length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
    if (at + length > s.size()) {  // a cut sequence: never read past the end, never white space
        length = 1;
        return 0xFFFD;
    }
    char32_t c = b & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) c = (c << 6) | (static_cast<unsigned char>(s[at + i]) & 0x3F);
    return c;
}

// Start of the character that ends at byte `end` (exclusive).
size_t previous_start(std::string_view s, size_t end) {
    size_t at = end - 1;
    while (at > 0 && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80) --at;
    return at;
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
    size_t begin = 0;
    while (begin < text.size()) {
        size_t length;
        if (!is_white_space(decode(text, begin, length))) break;
        begin += length;
    }
    size_t end = text.size();
    while (end > begin) {
        const size_t start = previous_start(text, end);
        size_t length;
        if (!is_white_space(decode(text, start, length))) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

}  // namespace velmarin::native
