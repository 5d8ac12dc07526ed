/*
 * Builds the callbacks the desktop search provider calls, then runs that provider until it goes
 * idle. The items callback rereads the index on every search; when the index cannot be read, it
 * logs a line and answers an empty list. Opening an item, or opening the full search, starts this
 * same program detached with command arguments, so the chosen action runs in a separate process.
 */
#include "shell/entry/SearchProviderCommand.h"

#include <cstdlib>
#include <ostream>

#include "system/ChildProcess.h"
#include "system/Log.h"
#include "system/search/FileSearchIndex.h"

namespace velmarin {

platform::SearchProviderHandlers searchProviderHandlers(std::filesystem::path indexFile, ProgramRunner run) {
    return {
        .items = [indexFile] {
            // Only looked at: a damaged index is left for the application, its one writer, to set aside.
            auto items = platform::readSearchIndex(indexFile);
            if (!items) {
                platform::Log::info("search", "search provider: cannot read " + indexFile.string() + ": " + items.error().message);
                return std::vector<platform::SearchableItem>{};
            }
            return std::move(*items);
        },
        .open = [run](const std::string& identifier) { run({"search", "--open", identifier}); },
        .openSearch = [run](const std::vector<std::string>&) { run({"open", "velmarin://saved"}); },
    };
}

int runSearchProvider(const std::filesystem::path& indexFile, const std::filesystem::path& program, std::ostream& err,
                      std::chrono::milliseconds idle) {
    // An unset variable is handed on as an empty address.
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    auto provider = platform::DesktopSearchProvider::serve(
        address ? address : "", searchProviderHandlers(indexFile, [program](const std::vector<std::string>& arguments) {
            if (auto started = platform::startDetached(program, arguments, platform::ChildOutput::inherited, platform::ChildSession::own); !started)
                platform::Log::error("search", "search provider: " + started.error().message);
        }));
    if (!provider) {
        err << "velmarin search-provider: không phục vụ được tìm kiếm của màn hình nền: " << provider.error().message << "\n";
        return 1;
    }
    (*provider)->waitUntilIdle(idle);
    return 0;
}

}  // namespace velmarin
