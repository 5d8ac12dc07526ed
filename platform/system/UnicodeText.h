#pragma once
// UnicodeText: learner and user text read by Unicode's rules rather than ASCII's: what counts as white
// space (the ideographic space of Japanese text, the no-break space, the em space as much as the
// blank), and a text cut to a readable length for a message, never inside a character.
// Text is UTF-8; a byte that is not well-formed UTF-8 is never white space and is cut as one character.
// Beside Trimming (spaces and tabs only, for a field whose line breaks are the learner's): here line
// breaks are white space too, for a text that is blank or not as a whole (a note, an answer).
// Thread safety: pure functions.

#include <cstddef>
#include <string>
#include <string_view>

namespace velmarin::platform {

// True when every character is white space (Unicode's White_Space property), and for the empty text.
bool isBlank(std::string_view text);
// The text without the white space at either end.
std::string_view trimmedWhiteSpace(std::string_view text);
// The text itself when it holds at most `maxCharacters` characters, else its first `maxCharacters`
// followed by "…": an argument repeated in an error message stays readable however long it was given.
std::string cutForMessage(std::string_view text, std::size_t maxCharacters = 60);

}  // namespace velmarin::platform
