#pragma once
// makeUuid: a random (version 4) UUID as upper-case text, "E621E1F8-C36C-495A-93FC-0C247A3E6E5F".
// Thread safety: any thread.

#include <string>

namespace velmarin::platform {

std::string makeUuid();

}  // namespace velmarin::platform
