/*
 * Works out the allocator settings the server should run with. When those settings add anything to
 * the environment, it starts the program again under them.
 */
#include "AllocatorTunables.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>

#include "system/Log.h"

namespace velmarin::studyserver {

namespace {

constexpr std::string_view kThreadCache = "glibc.malloc.tcache_count";
constexpr std::string_view kArenas = "glibc.malloc.arena_max";

// Whether a GLIBC_TUNABLES value ("name=value:name=value") sets `name`.
bool names(std::string_view tunables, std::string_view name) {
    while (!tunables.empty()) {
        const std::string_view setting = tunables.substr(0, tunables.find(':'));
        if (setting.substr(0, setting.find('=')) == name) return true;
        // The last setting has no ':' after it, and stopping here keeps remove_prefix from passing
        // the end. For "a=1:b=2" and name b, "a=1" is dropped along with its ':', and then "b=2"
        // matches.
        if (setting.size() == tunables.size()) break;
        tunables.remove_prefix(setting.size() + 1);
    }
    return false;
}

}  // namespace

std::optional<std::string> serverTunables(const char* tunables, const char* mallocArenaMax, unsigned cores) {
    const std::string_view given = tunables ? tunables : "";
    std::string result(given);
    auto add = [&](std::string_view name, const std::string& value) {
        if (!result.empty()) result += ':';
        result.append(name).append("=").append(value);
    };
    if (!names(given, kThreadCache)) add(kThreadCache, "0");
    // A MALLOC_ARENA_MAX in the environment takes the place of the arena setting. When zero cores
    // are reported, the server still gets one arena.
    if (!names(given, kArenas) && !mallocArenaMax) add(kArenas, std::to_string(std::max(cores, 1u)));
    // When nothing is added the answer is nullopt. The restarted program computes the same
    // nullopt, so it starts again only once.
    if (result == given) return std::nullopt;
    return result;
}

void restartWithServerTunables(char** argv) {
    auto tunables = serverTunables(std::getenv("GLIBC_TUNABLES"), std::getenv("MALLOC_ARENA_MAX"),
                                   std::thread::hardware_concurrency());
    if (!tunables) return;
    // execv returns only on failure. A failed setenv or execv falls through to the log line, which
    // carries errno.
    if (::setenv("GLIBC_TUNABLES", tunables->c_str(), 1) == 0) ::execv("/proc/self/exe", argv);
    platform::Log::error("study-server", std::string("cannot start again with the heap settings (") +
                                             std::strerror(errno) + "); running with the allocator's defaults");
}

}  // namespace velmarin::studyserver
