/*
 * Starts a thread that owns a private GLib main context, connects to the bus there and runs that
 * context's loop until the destructor queues a quit. start() blocks on a promise until the thread
 * has connected and run attach(), so a failed connection or hook comes back as start()'s error
 * once the thread is joined. Teardown happens on the thread itself: disconnect() runs after the
 * loop ends, before the context stops being its default.
 */
#include "system/dbus/BusThread.h"

#include <future>

#include "system/Log.h"

namespace velmarin::platform {

Expected<std::unique_ptr<BusThread>> BusThread::start(const std::string& address, Hooks hooks) {
    // An empty address fails at once, before any thread is made.
    if (address.empty()) return fail("dbus", "no session bus");
    std::unique_ptr<BusThread> bus(new BusThread(std::move(hooks)));
    std::promise<Expected<void>> ready;
    auto answer = ready.get_future();
    bus->thread_ = std::thread([raw = bus.get(), address, ready = std::move(ready)]() mutable {
        g_main_context_push_thread_default(raw->context_);
        auto connected = raw->connect(address);
        const bool serving = connected.has_value();
        // Answered before the loop runs, so start() can return while the thread is about to serve;
        // on failure the loop is skipped and the thread goes straight to cleanup.
        ready.set_value(std::move(connected));
        if (serving) g_main_loop_run(raw->loop_);
        // Runs after a failed attach() too: connection_ is set by then, so detach(), the flush and
        // the close still happen.
        raw->disconnect();
        g_main_context_pop_thread_default(raw->context_);
    });
    if (auto started = answer.get(); !started) {
        bus->thread_.join();
        return tl::unexpected(started.error());
    }
    return bus;
}

BusThread::~BusThread() {
    if (thread_.joinable()) {
        // The quit is queued on the loop's own context rather than called from this thread, so the
        // loop thread performs it.
        g_main_context_invoke(context_, [](gpointer loop) -> gboolean {
            g_main_loop_quit(static_cast<GMainLoop*>(loop));
            return G_SOURCE_REMOVE;
        }, loop_);
        thread_.join();
    }
    // Also reached when start() failed: the thread was joined there and is not joinable, so only
    // the loop and context are released.
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
}

Expected<void> BusThread::connect(const std::string& address) {
    const auto& loaded = GioLibrary::load();
    if (!loaded) return tl::unexpected(loaded.error());
    gio_ = &*loaded;
    auto made = gio_->connectTo(address);
    if (!made) return tl::unexpected(made.error());
    connection_ = *made;
    return hooks_.attach ? hooks_.attach(*gio_, connection_) : Expected<void>{};
}

// On the thread, last: what attach() set up goes first, then what is queued is sent and the connection closes.
void BusThread::disconnect() {
    if (!connection_) return;
    if (hooks_.detach) hooks_.detach(*gio_, connection_);
    GError* error = nullptr;
    // A failed flush is only logged; the close and unref go ahead anyway.
    if (!gio_->flush(connection_, nullptr, &error)) Log::debug("dbus", "what was queued for the bus was not sent: " + takeGioMessage(error));
    gio_->close(connection_, nullptr, nullptr);
    g_object_unref(connection_);
    connection_ = nullptr;
}

Expected<GVariant*> BusThread::call(const char* destination, const char* path, const char* interface, const char* method,
                                    GVariant* parameters, const GVariantType* replyType, std::chrono::milliseconds timeout) const {
    GError* error = nullptr;
    GVariant* reply = gio_->call(connection_, destination, path, interface, method, parameters, replyType, G_DBUS_CALL_FLAGS_NONE,
                                 static_cast<gint>(timeout.count()), nullptr, &error);
    if (!reply) return fail("dbus", takeGioMessage(error));
    return reply;
}

}  // namespace velmarin::platform
