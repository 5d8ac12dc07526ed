#pragma once
// BusThread: a private connection to a session bus and the GLib thread that serves it. The connection
// is made on that thread with the thread's own main context as its default, so what it dispatches (the
// signals subscribed to, the calls to the objects exported, its "closed" signal) runs there.
// attach() runs on the thread once connected (subscribe, register, claim a name); a failure there, or of
// the connection, is start()'s answer, and the thread has then ended. Stopping (the destructor) runs
// detach() on the thread, then flushes what is still queued for the bus before closing the connection:
// a signal emitted just before the stop (the launcher's badge at exit) would otherwise be dropped with it.
// Thread safety: start and the destructor on one thread; call() and the accessors from any.

#include <gio/gio.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "system/Error.h"
#include "system/dbus/GioLibrary.h"

namespace velmarin::platform {

class BusThread {
public:
    struct Hooks {
        std::function<Expected<void>(const GioLibrary& gio, GDBusConnection* connection)> attach{};
        std::function<void(const GioLibrary& gio, GDBusConnection* connection)> detach{};
    };

    static Expected<std::unique_ptr<BusThread>> start(const std::string& address, Hooks hooks);
    ~BusThread();
    BusThread(const BusThread&) = delete;
    BusThread& operator=(const BusThread&) = delete;

    const GioLibrary& gio() const { return *gio_; }
    GDBusConnection* connection() const { return connection_; }

    // A method call answered within `timeout`: its reply, which the caller unrefs, or why there is none.
    // `parameters` (floating) is consumed either way.
    Expected<GVariant*> call(const char* destination, const char* path, const char* interface, const char* method,
                             GVariant* parameters, const GVariantType* replyType,
                             std::chrono::milliseconds timeout = std::chrono::milliseconds(2000)) const;

private:
    explicit BusThread(Hooks hooks) : hooks_(std::move(hooks)) {}
    Expected<void> connect(const std::string& address);
    void disconnect();

    Hooks hooks_;
    GMainContext* context_ = g_main_context_new();
    GMainLoop* loop_ = g_main_loop_new(context_, FALSE);
    const GioLibrary* gio_ = nullptr;      // set before start() answers, then constant
    GDBusConnection* connection_ = nullptr;  // likewise, until the thread ends
    std::thread thread_;
};

}  // namespace velmarin::platform
