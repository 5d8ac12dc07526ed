#pragma once
// Utf8: trimming of Unicode White_Space, which includes the ideographic space U+3000 that Japanese
// input often carries. Whether a text is UTF-8 at all is platform::isValidUtf8's to say.
// Thread safety: pure functions.

#include <string_view>

namespace velmarin::native {

// `text` without Unicode White_Space at either end. Bytes that are not UTF-8 count as text, never as white space.
std::string_view trim_white_space(std::string_view text);

// True when nothing but white space is left after trimming.
inline bool is_blank(std::string_view text) { return trim_white_space(text).empty(); }

}  // namespace velmarin::native
