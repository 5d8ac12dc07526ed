#pragma once
// The page the HTML renderer wrote, with each element's style rule class written back as the style
// attribute it stands for (the rule's declarations first, then what the element carries inline) and the
// rules' element left out: tests about what an element's declarations are read them where they apply.

#include <string>

namespace velmarin::testing {

std::string withInlineStyles(const std::string& page);

}  // namespace velmarin::testing
