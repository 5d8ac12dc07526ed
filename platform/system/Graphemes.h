#pragma once
// Graphemes: user-perceived characters of UTF-8 text, by Unicode's grapheme cluster rules (ICU), so
// a kana with a combining voicing mark or an emoji with its modifiers counts as one character.
// Invalid UTF-8 sequences count one character each. Any thread (each keeps its own ICU iterator).

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace velmarin::platform {

std::vector<std::string> splitGraphemes(std::string_view text);
std::size_t countGraphemes(std::string_view text);

}  // namespace velmarin::platform
