#pragma once
// Trimming: the one way learner text loses its surrounding blanks. Removes spaces and tabs at both
// ends: every Unicode space separator (general category Zs: the space, the no-break space, the
// ideographic space a Japanese keyboard types, …) and the tab; line breaks and other controls stay.
// A byte that is not well-formed UTF-8 ends the trimming there (it is kept). Pure: any thread.

#include <string_view>

namespace velmarin::platform {

// A view into `text` without its leading and trailing spaces and tabs.
std::string_view trimSpacesAndTabs(std::string_view text);

}  // namespace velmarin::platform
