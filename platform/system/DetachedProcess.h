#pragma once
// DetachedProcess: starts one of the application's own commands for another process to carry on
// (`velmarin open <url>`, `velmarin search --open <id>`): with an argument vector, never through a
// shell, stdin on /dev/null, in a session of its own so that it outlives the starter; a thread of the
// starter reaps it so it never lingers as a zombie. `program` is a path, or a bare name looked up on
// PATH. Errors: "spawn".
// Thread safety: any thread; returns once the program has started.

#include <filesystem>
#include <string>
#include <vector>

#include "system/Error.h"

namespace velmarin::platform {

Expected<void> startDetached(const std::filesystem::path& program, const std::vector<std::string>& arguments);

}  // namespace velmarin::platform
