/*
 * Opens velmarin: links by passing them to a running instance over its socket. When no instance
 * listens, it starts the program detached with "open <url>". An instance that listens but does not
 * answer "ok" is reported as a failure, and no second program is started.
 */
#include "system/UrlOpener.h"

#include <cctype>
#include <string_view>

#include "system/AppPaths.h"
#include "system/ChildProcess.h"
#include "system/InstanceChannel.h"

namespace velmarin::platform {
namespace {

enum class Delivery { taken, nobodyListens, noAnswer };

// One request on the running instance's channel: "open <url>", answered "ok".
Delivery deliver(const std::filesystem::path& socketPath, const std::string& url) {
    auto answer = InstanceChannel::request(socketPath, "open " + url);
    // Only an error with code "answer" means an instance listened. Any other error is taken to
    // mean none is running.
    if (!answer) return answer.error().code == "answer" ? Delivery::noAnswer : Delivery::nobodyListens;
    return *answer == "ok" ? Delivery::taken : Delivery::noAnswer;
}

}  // namespace

UrlOpener::Options UrlOpener::defaults(std::filesystem::path program) {
    return {AppPaths::appFolder() / "velmarin.sock", std::move(program)};
}

bool UrlOpener::accepts(const std::string& url) {
    constexpr std::string_view scheme = "velmarin:";
    // The scheme match ignores case, so "VELMARIN:x" passes. The scheme alone, or a URL containing
    // a control byte or DEL, is refused.
    if (url.size() <= scheme.size() || url.size() > kMaxURLBytes) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
    for (unsigned char c : url)
        if (c < 0x20 || c == 0x7f) return false;
    return true;
}

Expected<void> UrlOpener::open(const std::string& url, const Options& options) {
    if (!accepts(url)) return fail("refused", "only velmarin: links are opened");
    switch (deliver(options.socket, url)) {
        case Delivery::taken: return {};
        case Delivery::noAnswer: return fail("answer", "the running application did not take " + url);
        case Delivery::nobodyListens: break;
    }
    return startDetached(options.program, {"open", url}, ChildOutput::inherited, ChildSession::own);
}

}  // namespace velmarin::platform
