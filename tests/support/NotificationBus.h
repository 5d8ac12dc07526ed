#pragma once
// NotificationBus: what tests of desktop notifications run against. PrivateBus starts a dbus-daemon
// of its own (a session bus) on a fresh address and points DBUS_SESSION_BUS_ADDRESS at it for its lifetime
// (an empty address when dbus-daemon could not start). RecordingServer owns org.freedesktop.Notifications
// on that bus, records every Notify and CloseNotification, and emits the ActionInvoked and
// NotificationClosed signals a learner's clicks would. Thread safety: any thread; the server answers
// on a GLib thread of its own.

#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace velmarin::testing {

class PrivateBus {
public:
    // With `serviceFolder`, the bus starts the services whose .service files are there when asked for
    // their names (and passes them this process's environment as it was at construction).
    explicit PrivateBus(std::optional<std::string> serviceFolder = std::nullopt);
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;
    const std::string& address() const { return address_; }

private:
    pid_t pid_ = 0;
    std::string address_;
    std::optional<std::string> previous_;
    std::string configFile_;
};

struct Notified {
    std::uint32_t replacesId = 0, id = 0;
    std::string summary, body, imagePath;
    std::vector<std::string> actions;
};

class RecordingServer {
public:
    explicit RecordingServer(const std::string& address);
    ~RecordingServer();
    RecordingServer(const RecordingServer&) = delete;
    RecordingServer& operator=(const RecordingServer&) = delete;

    bool owned();
    std::vector<Notified> notified();
    std::vector<std::uint32_t> closed();
    void emitAction(std::uint32_t id, const char* key);
    void emitClosed(std::uint32_t id, std::uint32_t reason);

private:
    struct Glib;
    std::unique_ptr<Glib> glib_;
};

// A dock: hears the com.canonical.Unity.LauncherEntry Update signals on the bus, in order.
struct LauncherUpdate {
    std::string application;
    std::int64_t count = -1;
    bool countVisible = false;
    friend bool operator==(const LauncherUpdate&, const LauncherUpdate&) = default;
};

class LauncherListener {
public:
    explicit LauncherListener(const std::string& address);
    ~LauncherListener();
    LauncherListener(const LauncherListener&) = delete;
    LauncherListener& operator=(const LauncherListener&) = delete;

    bool listening();
    // Waits up to two seconds for at least `count` updates; answers those heard.
    std::vector<LauncherUpdate> waitFor(std::size_t count);

private:
    struct Glib;
    std::unique_ptr<Glib> glib_;
};

}  // namespace velmarin::testing
