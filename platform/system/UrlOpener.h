#pragma once
// UrlOpener: how a process other than the application (the widget extension) opens one of the
// application's links: the running `velmarin` takes it over its instance socket ("open <url>" answered
// "ok", one line each way), and when none listens, `velmarin open <url>` is started, which starts the
// application on that link. Only links of the application's own scheme ("velmarin:", letter case
// aside) are opened, at most kMaxURLBytes long and without control bytes (a line break would end the
// request line early); the program is started with an argument vector, never through a shell, in a
// session of its own, so it outlives this process.
// Thread safety: any thread; open() blocks while the running instance answers (at most a few
// seconds), so call it off the main actor.

#include <cstddef>
#include <filesystem>
#include <string>

#include "system/Error.h"

namespace velmarin::platform {

class UrlOpener {
public:
    static constexpr std::size_t kMaxURLBytes = 2048;

    struct Options {
        std::filesystem::path socket;   // the running application's instance socket
        std::filesystem::path program;  // `velmarin`: a path, or a bare name looked up on PATH
    };

    // The app folder's "velmarin.sock", and `program`.
    static Options defaults(std::filesystem::path program);

    // Errors: "refused" (not an application link), "spawn" (the program could not be started),
    // "answer" (an instance holds the socket but did not take the link).
    static Expected<void> open(const std::string& url, const Options& options);
    static bool accepts(const std::string& url);
};

}  // namespace velmarin::platform
