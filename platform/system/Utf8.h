#pragma once
// Utf8: the one reading of UTF-8 text every layer applies. Well-formed means what the Unicode
// standard says: no overlong forms, no surrogates (U+D800–U+DFFF), nothing past U+10FFFF, no
// sequence cut short. Each reader of bytes from outside (the vault's rows, the native answers,
// server bodies, sign-in tokens) asks here rather than carrying its own table of lead bytes.
// Thread safety: pure functions.

#include <cstddef>
#include <string_view>

namespace velmarin::platform {

// The character that starts at byte `at` (which must be inside `text`).
struct Utf8Sequence {
    std::size_t length = 0;  // its byte count; 0 when the bytes there are not well-formed
    char32_t codePoint = 0;  // when well-formed
    // When not well-formed: the offset from `at` of the first byte that cannot belong to the
    // character (0: the lead byte itself); text.size() - at when the text ends inside it.
    std::size_t brokenAt = 0;

    bool wellFormed() const { return length != 0; }
};

// Inline: the native core's answer writer and the vault's listing read every text through it.
inline Utf8Sequence readUtf8(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return {1, lead, 0};
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // overlong
        if (lead == 0xED) high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;   // overlong
        if (lead == 0xF4) high = 0x8F;  // past U+10FFFF
    } else {
        return {0, 0, 0};  // a continuation byte, C0, C1 or F5–FF
    }
    char32_t codePoint = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        if (at + k >= text.size()) return {0, 0, k};
        const unsigned char next = byte(at + k);
        if (next < low || next > high) return {0, 0, k};
        low = 0x80;
        high = 0xBF;
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    return {length, codePoint, 0};
}

bool isValidUtf8(std::string_view text);

}  // namespace velmarin::platform
