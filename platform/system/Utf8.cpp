/*
 * Checks a whole string for well-formed UTF-8 by walking it one character at a time, handing each
 * non-ASCII lead byte to readUtf8.
 */
#include "system/Utf8.h"

namespace velmarin::platform {

bool isValidUtf8(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        if (static_cast<unsigned char>(text[at]) < 0x80) {
            ++at;
            continue;
        }
        const Utf8Sequence sequence = readUtf8(text, at);
        if (!sequence.wellFormed()) return false;
        at += sequence.length;
    }
    return true;
}

}  // namespace velmarin::platform
