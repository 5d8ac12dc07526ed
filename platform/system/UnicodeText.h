#pragma once
// UnicodeText: learner and user text cut to a readable length for a message, never inside a
// character (a byte that is not well-formed UTF-8 is cut as one character). What counts as white
// space, and trimming it, is Trimming's. Thread safety: pure functions.

#include <cstddef>
#include <string>
#include <string_view>

namespace velmarin::platform {

// The text itself when it holds at most `maxCharacters` characters, else its first `maxCharacters`
// followed by "…": an argument repeated in an error message stays readable however long it was given.
std::string cutForMessage(std::string_view text, std::size_t maxCharacters = 60);

}  // namespace velmarin::platform
