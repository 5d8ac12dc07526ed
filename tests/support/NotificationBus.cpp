/*
 * Provides three test doubles for the session bus. PrivateBus runs a dbus-daemon of its own and
 * points DBUS_SESSION_BUS_ADDRESS at it for its lifetime. RecordingServer owns the
 * org.freedesktop.Notifications name on a given bus, records Notify and CloseNotification calls,
 * and can emit ActionInvoked and NotificationClosed signals. LauncherListener records
 * com.canonical.Unity.LauncherEntry Update signals. RecordingServer and LauncherListener each run
 * their own GMainContext and loop on a thread, with a mutex and condition variable guarding what
 * the handlers record. Their constructors wait until the thread has finished setting up, and their
 * destructors quit the loop and join the thread.
 */
#include "NotificationBus.h"

#include <gio/gio.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

extern char** environ;

namespace velmarin::testing {

namespace {

// Describes the interface that is registered at /org/freedesktop/Notifications. Notify's input
// arguments must keep the order that onCall's format string unpacks.
constexpr const char* kIntrospection = R"(<node><interface name="org.freedesktop.Notifications">
  <method name="Notify"><arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
    <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
    <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/></method>
  <method name="CloseNotification"><arg type="u" direction="in"/></method>
  <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
  <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
</interface></node>)";

}  // namespace

// With a service folder, a temporary config file is written so the daemon also looks for services
// in that folder; without one the stock session config is used. Any failure returns early, before
// a daemon is spawned or the variable is set.
PrivateBus::PrivateBus(std::optional<std::string> serviceFolder) {
    std::string config = "--session";
    if (serviceFolder) {
        char name[] = "/tmp/velmarin-bus-XXXXXX";
        // mkstemp fills in the XXXXXX of `name` in place, so configFile_ gets the real path.
        const int fd = mkstemp(name);
        if (fd < 0) return;
        configFile_ = name;
        // The default policy allows sending to any destination, eavesdropping and owning any name,
        // so a test service can claim names such as org.freedesktop.Notifications.
        const std::string text =
            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
            " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
            "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen><auth>EXTERNAL</auth>"
            "<servicedir>" + *serviceFolder + "</servicedir>"
            "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
            "<allow own=\"*\"/></policy></busconfig>\n";
        const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        close(fd);
        if (!written) return;
        config = "--config-file=" + configFile_;
    }
    // The daemon's stdout goes into this pipe, and --print-address=1 makes the daemon write its
    // address to fd 1.
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    char* argv[] = {const_cast<char*>("dbus-daemon"), config.data(), const_cast<char*>("--nofork"),
                    const_cast<char*>("--print-address=1"), nullptr};
    const int spawned = posix_spawnp(&pid_, "dbus-daemon", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its copy of the write end, so the read below ends if the daemon exits
    // without printing.
    close(out[1]);
    if (spawned != 0) {
        pid_ = 0;
        close(out[0]);
        return;
    }
    // Reads byte by byte up to the first newline, so only the address line is awaited and none of
    // the daemon's later output.
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') address_ += c;
    close(out[0]);
    // The old address is kept so the destructor can put it back.
    if (const char* previous = std::getenv("DBUS_SESSION_BUS_ADDRESS")) previous_ = previous;
    setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
}

PrivateBus::~PrivateBus() {
    // The environment is restored or cleared before the daemon is stopped and reaped.
    if (previous_) setenv("DBUS_SESSION_BUS_ADDRESS", previous_->c_str(), 1);
    else unsetenv("DBUS_SESSION_BUS_ADDRESS");
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    if (!configFile_.empty()) unlink(configFile_.c_str());
}

// The recording server's thread state: its own context, loop and connection, plus the records
// guarded by `mutex`. `state` moves once from starting to owned or failed.
struct RecordingServer::Glib {
    enum class State { starting, owned, failed };

    GMainContext* context = g_main_context_new();
    GMainLoop* loop = g_main_loop_new(context, FALSE);
    GDBusConnection* connection = nullptr;
    std::thread thread;
    std::mutex mutex;
    std::condition_variable changed;
    State state = State::starting;
    std::vector<Notified> notified;
    std::vector<std::uint32_t> closed;
    // New notifications are numbered from lastId + 1, so the first one gets id 41.
    std::uint32_t lastId = 40;

    // Publishes the state under the lock and notifies, which wakes the constructor's wait.
    void settle(State next) {
        std::lock_guard lock(mutex);
        state = next;
        changed.notify_all();
    }

    // A null destination broadcasts the signal. The flush sends it before emit returns, which
    // matters because emit is called from the test's thread.
    void emit(const char* signal, GVariant* parameters) {
        g_dbus_connection_emit_signal(connection, nullptr, "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
                                      signal, parameters, nullptr);
        g_dbus_connection_flush_sync(connection, nullptr, nullptr);
    }

    // Runs on the server thread for each call on the object; any method other than
    // CloseNotification is handled as Notify.
    static void onCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* parameters,
                       GDBusMethodInvocation* invocation, gpointer self) {
        auto* server = static_cast<Glib*>(self);
        if (g_strcmp0(method, "CloseNotification") == 0) {
            std::uint32_t id = 0;
            g_variant_get(parameters, "(u)", &id);
            std::lock_guard lock(server->mutex);
            server->closed.push_back(id);
            g_dbus_method_invocation_return_value(invocation, nullptr);
            return;
        }
        Notified n;
        const gchar *app, *icon, *summary, *body;
        GVariantIter* actions;
        GVariant* hints;
        gint32 timeout;
        // The &s strings point into `parameters` and are copied into `n` right away. The actions
        // iterator and the hints dictionary are new references, and both are freed below.
        g_variant_get(parameters, "(&su&s&s&sas@a{sv}i)", &app, &n.replacesId, &icon, &summary, &body, &actions, &hints, &timeout);
        n.summary = summary;
        n.body = body;
        const gchar* action;
        while (g_variant_iter_next(actions, "&s", &action)) n.actions.push_back(action);
        g_variant_iter_free(actions);
        const gchar* image = nullptr;
        // The image-path hint is optional; when it is absent, imagePath keeps its default.
        if (g_variant_lookup(hints, "image-path", "&s", &image)) n.imagePath = image;
        g_variant_unref(hints);
        std::lock_guard lock(server->mutex);
        // A nonzero replacesId keeps that id; otherwise the next number is taken. For example, a
        // first Notify gets 41, and a later Notify with replacesId 41 gets 41 again.
        n.id = n.replacesId ? n.replacesId : ++server->lastId;
        server->notified.push_back(n);
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", n.id));
    }

    void serve(const std::string& address) {
        // With the context pushed as the thread default, the connection created here dispatches
        // its calls on this thread's loop.
        g_main_context_push_thread_default(context);
        connection = g_dbus_connection_new_for_address_sync(
            address.c_str(),
            GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        // On failure the thread reports failed and ends without running its loop.
        if (!connection) {
            settle(State::failed);
            g_main_context_pop_thread_default(context);
            return;
        }
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
        static const GDBusInterfaceVTable vtable{&Glib::onCall, nullptr, nullptr, {}};
        // The object is registered before the name is requested, so calls that arrive as soon as
        // the name is owned find it.
        g_dbus_connection_register_object(connection, "/org/freedesktop/Notifications", node->interfaces[0], &vtable, this,
                                          nullptr, nullptr);
        GVariant* reply = g_dbus_connection_call_sync(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                      "org.freedesktop.DBus", "RequestName",
                                                      g_variant_new("(su)", "org.freedesktop.Notifications", 4u),
                                                      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
        std::uint32_t result = 0;
        if (reply) {
            g_variant_get(reply, "(u)", &result);
            g_variant_unref(reply);
        }
        settle(result == 1 ? State::owned : State::failed);  // 1: the primary owner
        // Runs until the destructor's quit; the node, the connection and the context are then
        // released on this same thread.
        g_main_loop_run(loop);
        g_dbus_node_info_unref(node);
        g_dbus_connection_close_sync(connection, nullptr, nullptr);
        g_object_unref(connection);
        g_main_context_pop_thread_default(context);
    }
};

// Returns only after the thread reports owned or failed, so owned() has its final answer from then
// on.
RecordingServer::RecordingServer(const std::string& address) : glib_(std::make_unique<Glib>()) {
    glib_->thread = std::thread([glib = glib_.get(), address] { glib->serve(address); });
    std::unique_lock lock(glib_->mutex);
    glib_->changed.wait(lock, [this] { return glib_->state != Glib::State::starting; });
}

RecordingServer::~RecordingServer() {
    // The quit is queued on the server's context so that it runs on the server thread. The loop
    // and context are released only after the join, once nothing uses them.
    g_main_context_invoke(glib_->context, [](gpointer loop) -> gboolean {
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
        return G_SOURCE_REMOVE;
    }, glib_->loop);
    glib_->thread.join();
    g_main_loop_unref(glib_->loop);
    g_main_context_unref(glib_->context);
}

bool RecordingServer::owned() {
    std::lock_guard lock(glib_->mutex);
    return glib_->state == Glib::State::owned;
}

// Returns a copy taken under the lock, so the test never reads the vector while the server thread
// appends to it.
std::vector<Notified> RecordingServer::notified() {
    std::lock_guard lock(glib_->mutex);
    return glib_->notified;
}

std::vector<std::uint32_t> RecordingServer::closed() {
    std::lock_guard lock(glib_->mutex);
    return glib_->closed;
}

// The id and action key are sent as given; the server does not check that it issued the id.
void RecordingServer::emitAction(std::uint32_t id, const char* key) {
    glib_->emit("ActionInvoked", g_variant_new("(us)", id, key));
}

void RecordingServer::emitClosed(std::uint32_t id, std::uint32_t reason) {
    glib_->emit("NotificationClosed", g_variant_new("(uu)", id, reason));
}

// The listener thread's state: its own context and loop, whether it has started and subscribed,
// and the updates recorded under `mutex`.
struct LauncherListener::Glib {
    GMainContext* context = g_main_context_new();
    GMainLoop* loop = g_main_loop_new(context, FALSE);
    std::thread thread;
    std::mutex mutex;
    std::condition_variable changed;
    bool started = false, subscribed = false;
    std::vector<LauncherUpdate> updates;

    // Signals of any other shape are ignored. When the properties lack them, count stays -1 and
    // count-visible stays false.
    static void onUpdate(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                         gpointer self) {
        auto* glib = static_cast<Glib*>(self);
        LauncherUpdate update;
        const gchar* application = nullptr;
        GVariant* properties = nullptr;
        if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sa{sv})"))) return;
        g_variant_get(parameters, "(&s@a{sv})", &application, &properties);
        update.application = application;
        gint64 count = -1;
        gboolean visible = FALSE;
        g_variant_lookup(properties, "count", "x", &count);
        g_variant_lookup(properties, "count-visible", "b", &visible);
        g_variant_unref(properties);
        update.count = count;
        update.countVisible = visible;
        std::lock_guard lock(glib->mutex);
        glib->updates.push_back(update);
        glib->changed.notify_all();
    }

    void serve(const std::string& address) {
        g_main_context_push_thread_default(context);
        GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
            address.c_str(),
            GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        guint subscription = 0;
        if (connection) {
            // Subscribes to Update from any sender and any path on the LauncherEntry interface.
            subscription = g_dbus_connection_signal_subscribe(connection, nullptr, "com.canonical.Unity.LauncherEntry", "Update",
                                                              nullptr, nullptr, G_DBUS_SIGNAL_FLAGS_NONE, &Glib::onUpdate, this,
                                                              nullptr);
            // The bus applies the match rule before it answers a call that follows it.
            GVariant* reply = g_dbus_connection_call_sync(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                          "org.freedesktop.DBus", "GetId", nullptr, nullptr,
                                                          G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
            if (reply) g_variant_unref(reply);
        }
        {
            std::lock_guard lock(mutex);
            started = true;
            // started is set even when connecting failed, so the constructor does not wait
            // forever; subscribed records whether the connection opened.
            subscribed = connection != nullptr;
        }
        changed.notify_all();
        g_main_loop_run(loop);
        if (connection) {
            g_dbus_connection_signal_unsubscribe(connection, subscription);
            g_dbus_connection_close_sync(connection, nullptr, nullptr);
            g_object_unref(connection);
        }
        g_main_context_pop_thread_default(context);
    }
};

LauncherListener::LauncherListener(const std::string& address) : glib_(std::make_unique<Glib>()) {
    glib_->thread = std::thread([glib = glib_.get(), address] { glib->serve(address); });
    std::unique_lock lock(glib_->mutex);
    // Waits only for setup to finish; listening() tells whether the subscription exists.
    glib_->changed.wait(lock, [this] { return glib_->started; });
}

LauncherListener::~LauncherListener() {
    g_main_context_invoke(glib_->context, [](gpointer loop) -> gboolean {
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
        return G_SOURCE_REMOVE;
    }, glib_->loop);
    glib_->thread.join();
    g_main_loop_unref(glib_->loop);
    g_main_context_unref(glib_->context);
}

bool LauncherListener::listening() {
    std::lock_guard lock(glib_->mutex);
    return glib_->subscribed;
}

std::vector<LauncherUpdate> LauncherListener::waitFor(std::size_t count) {
    std::unique_lock lock(glib_->mutex);
    // Returns as soon as the signals are in; the bound only ends a test whose signals never come (a loaded
    // machine, a sanitized build: GIO is loaded and connected on the first badge).
    glib_->changed.wait_for(lock, std::chrono::seconds(30), [&] { return glib_->updates.size() >= count; });
    // Returns every update so far. After the bound this may be fewer than `count`, so the caller
    // checks the size.
    return glib_->updates;
}

}  // namespace velmarin::testing
