#pragma once
// DesktopSearchProvider: the program's items in the desktop's own search, on the session bus. It owns
// the bus name kBusName and serves two interfaces from the handlers it is given:
//   org.gnome.Shell.SearchProvider2 at kShellPath (GNOME Shell's overview: result sets for the terms,
//     each result's name and description, a result activated, the search launched in the program)
//   org.kde.krunner1 at kRunnerPath (KRunner: matches with their texts, a match run)
// An item matches when every term matches it (SearchText). The handlers run on the provider's GLib
// thread; a handler's exception answers the call with a D-Bus error (logged).
// serve() answers an error when there is no bus or another process owns the name.
// Thread safety: any thread; the destructor releases the name and waits for the thread.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "system/Error.h"
#include "system/search/SearchableIndex.h"

namespace velmarin::platform {

struct SearchProviderHandlers {
    std::function<std::vector<SearchableItem>()> items;  // the index as it is now
    std::function<void(const std::string& identifier)> open;
    std::function<void(const std::vector<std::string>& terms)> openSearch;
};

class DesktopSearchProvider {
public:
    static constexpr const char* kBusName = "app.velmarin.Velmarin.SearchProvider";
    static constexpr const char* kShellPath = "/app/velmarin/Velmarin/SearchProvider";
    static constexpr const char* kRunnerPath = "/app/velmarin/Velmarin/Runner";
    static constexpr std::size_t kMaxResults = 20;

    static Expected<std::unique_ptr<DesktopSearchProvider>> serve(const std::string& busAddress, SearchProviderHandlers handlers);
    ~DesktopSearchProvider();
    DesktopSearchProvider(const DesktopSearchProvider&) = delete;
    DesktopSearchProvider& operator=(const DesktopSearchProvider&) = delete;

    // Blocks until no call came for `idle` (the bus starts the provider again when a search needs it),
    // or the bus went away.
    void waitUntilIdle(std::chrono::milliseconds idle);

    struct Bus;

private:
    explicit DesktopSearchProvider(std::unique_ptr<Bus> bus);
    std::unique_ptr<Bus> bus_;
};

}  // namespace velmarin::platform
