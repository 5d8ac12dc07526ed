#pragma once
// CaseMapping: Unicode's default full case mappings (ICU, root locale): the same result on every
// machine whatever its language, with the one-to-many mappings ("ß" upper-cases to "SS") and every
// Vietnamese letter with its marks ("thể khả năng" to "THỂ KHẢ NĂNG"). Text that is not valid UTF-8
// comes back unchanged. Pure: any thread.

#include <string>
#include <string_view>

namespace velmarin::platform {

std::string lowercased(std::string_view text);
std::string uppercased(std::string_view text);

}  // namespace velmarin::platform
