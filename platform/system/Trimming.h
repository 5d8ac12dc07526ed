#pragma once
// Trimming: the one way text loses its surrounding blanks, in two widths.
//   trimSpacesAndTabs  every Unicode space separator (general category Zs: the space, the no-break
//                      space, the ideographic space a Japanese keyboard types, …) and the tab; line
//                      breaks and other controls stay (a field whose line breaks are the learner's).
//   trimmedWhiteSpace  every character with Unicode's White_Space property, line breaks included (a
//                      text that is blank or not as a whole: a note, an answer, an e-mail); isBlank
//                      says whether nothing is left.
// Text is UTF-8; a byte that is not well-formed UTF-8 is never blank: it is kept, and ends the trimming
// there. Pure functions: any thread.

#include <string_view>

namespace velmarin::platform {

// A view into `text` without its leading and trailing spaces and tabs.
std::string_view trimSpacesAndTabs(std::string_view text);
// A view into `text` without the white space at either end.
std::string_view trimmedWhiteSpace(std::string_view text);
// True when every character is white space, and for the empty text.
bool isBlank(std::string_view text);

}  // namespace velmarin::platform
