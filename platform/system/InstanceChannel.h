#pragma once
// InstanceChannel: how a second `velmarin` reaches the one already running: a Unix stream socket in the
// app folder ("velmarin.sock", owner-only). One request per connection, one line each way:
//   "open <url>"  -> "ok": the running instance opens the URL (a deep link) in its window
//   "address"     -> the page's address with its token, so a second start only shows the window
//   "activity <type>" -> "ok": the running instance continues a user activity of that type (an item
//                    opened from the search index: `velmarin search --open`)
//   "handover"    -> "ok": the reminder delivery (`velmarin deliver`, which listens on a channel of its
//                    own) ends at once, so that the program starting can take the notifications
// The listener serves on its own thread and hands URLs and activities to the main actor. It hears its
// clients side by side, each for half a second at most: clients that connect and say nothing (hundreds
// of them) hold up no other. A socket left by an
// instance that ended without removing it is found dead (nobody accepts) and replaced.
// Thread safety: construct, start and destroy on one thread; the handlers run on the listener's thread.

#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "system/Error.h"

namespace velmarin::platform {

class InstanceChannel {
public:
    struct Handlers {
        std::function<void(std::string url)> open;
        std::function<std::string()> address;
        std::function<void(std::string type)> activity;
        std::function<void()> handOver;
    };

    static std::filesystem::path defaultPath();

    // Asks the instance listening at `path`; an error when none listens there.
    static Expected<std::string> request(const std::filesystem::path& path, const std::string& line);

    explicit InstanceChannel(std::filesystem::path path) : path_(std::move(path)) {}
    ~InstanceChannel();
    InstanceChannel(const InstanceChannel&) = delete;
    InstanceChannel& operator=(const InstanceChannel&) = delete;

    // Binds and listens; an error when another instance listens there or the socket cannot be made.
    Expected<void> start(Handlers handlers);
    void stop();

private:
    void serve();
    // The answer to a client's line (none: it said nothing whole in time), after the handler has run.
    std::string answerTo(const std::optional<std::string>& line) const;

    std::filesystem::path path_;
    Handlers handlers_;
    int listener_ = -1;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace velmarin::platform
