#pragma once
// Utf8: the two text rules the core applies to every text: strict UTF-8 validation (no overlong
// forms, no surrogates, nothing past U+10FFFF) and trimming of Unicode White_Space, which includes
// the ideographic space U+3000 that Japanese input often carries.
// Thread safety: pure functions.

#include <string_view>

namespace velmarin::native {

bool is_valid_utf8(std::string_view text);

// `text` without Unicode White_Space at either end. Bytes that are not UTF-8 count as text, never as white space.
std::string_view trim_white_space(std::string_view text);

// True when nothing but white space is left after trimming.
inline bool is_blank(std::string_view text) { return trim_white_space(text).empty(); }

}  // namespace velmarin::native
