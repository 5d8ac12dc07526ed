/*
 * Trims UTF-8 text by testing each decoded code point, with a narrow test (tab and Zs) and a wide
 * one (White_Space).
 */
#include "system/Trimming.h"

#include <unicode/uchar.h>

#include "system/Utf8.h"

namespace velmarin::platform {

namespace {

bool isSpaceOrTab(char32_t c) { return c == U'\t' || u_charType(UChar32(c)) == U_SPACE_SEPARATOR; }
bool isWhiteSpace(char32_t c) { return u_isUWhiteSpace(UChar32(c)) != 0; }

std::string_view trimWhere(std::string_view text, bool (*blank)(char32_t)) {
    // One pass forwards: UTF-8 cannot be read backwards without finding the lead bytes again.
    std::size_t begin = text.size(), end = 0;
    for (std::size_t at = 0; at < text.size();) {
        const Utf8Sequence sequence = readUtf8(text, at);
        // A malformed byte advances by one and counts as content, so it stops the trimming on
        // either side.
        const std::size_t length = sequence.wellFormed() ? sequence.length : 1;
        if (!sequence.wellFormed() || !blank(sequence.codePoint)) {
            if (begin == text.size()) begin = at;
            end = at + length;
        }
        at += length;
    }
    // For " a b ", begin is 1 and end is 4, giving "a b". If nothing is kept, begin stays at the
    // text's size and the result is empty.
    return begin == text.size() ? std::string_view{} : text.substr(begin, end - begin);
}

}  // namespace

std::string_view trimSpacesAndTabs(std::string_view text) { return trimWhere(text, isSpaceOrTab); }

std::string_view trimmedWhiteSpace(std::string_view text) { return trimWhere(text, isWhiteSpace); }

bool isBlank(std::string_view text) { return trimmedWhiteSpace(text).empty(); }

}  // namespace velmarin::platform
