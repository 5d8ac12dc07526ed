#pragma once
// SearchProviderCommand: `velmarin search-provider`, the saved items in the desktop's own search. The
// session bus starts it when GNOME Shell's overview or KRunner searches (the service file and the
// search provider's .ini under app/desktop); it answers from the same index `velmarin search` reads,
// read afresh for every search, and ends after a minute without one. An item chosen there opens as
// `velmarin search --open <id>` does (in the running program, or one it starts); the overview's "more
// results" opens the saved section (`velmarin open velmarin://saved`).
// runSearchProvider answers the exit status: 0 once idle, 1 when there is no bus or another process
// serves the name (said on `err`).
// Thread safety: the handlers run on the provider's thread; `run` must be callable from it.

#include <chrono>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "system/search/DesktopSearchProvider.h"

namespace velmarin {

// The program's own commands, started for the desktop: the arguments after the program's name.
using ProgramRunner = std::function<void(const std::vector<std::string>& arguments)>;

platform::SearchProviderHandlers searchProviderHandlers(std::filesystem::path indexFile, ProgramRunner run);
int runSearchProvider(const std::filesystem::path& indexFile, const std::filesystem::path& program, std::ostream& err,
                      std::chrono::milliseconds idle = std::chrono::minutes(1));

}  // namespace velmarin
