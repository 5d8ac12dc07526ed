#include "system/notifications/DesktopNotifications.h"

#include <gio/gio.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>

#include "system/Log.h"
#include "system/dbus/GioLibrary.h"

namespace velmarin::platform {

namespace {

constexpr const char* kLogCategory = "notifications";
constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr int kCallTimeoutMs = 2000;
// Docks match the signal's application to a desktop entry by its id; the path is ours to choose.
constexpr const char* kLauncherEntryApp = "application://velmarin.desktop";
constexpr const char* kLauncherEntryPath = "/com/canonical/unity/launcherentry/velmarin";

}  // namespace

struct DesktopNotifications::Bus {
    GMainContext* context = g_main_context_new();
    GMainLoop* loop = g_main_loop_new(context, FALSE);
    GDBusConnection* connection = nullptr;  // made with gio's entries, which are loaded while it is set
    const GioLibrary* gio = nullptr;
    guint subscription = 0;
    std::thread thread;

    std::mutex mutex;  // guards events and ready
    std::condition_variable readyChanged;
    bool ready = false;
    Events events;

    static void onSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal,
                         GVariant* parameters, gpointer self) {
        auto* bus = static_cast<Bus*>(self);
        PresenterEvent event;
        if (g_strcmp0(signal, "ActionInvoked") == 0 && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
            const gchar* key = nullptr;
            g_variant_get(parameters, "(u&s)", &event.id, &key);
            event.kind = PresenterEvent::Kind::action;
            event.actionKey = key;
        } else if (g_strcmp0(signal, "NotificationClosed") == 0 && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
            g_variant_get(parameters, "(uu)", &event.id, &event.reason);
            event.kind = PresenterEvent::Kind::closed;
        } else {
            return;
        }
        Events handler;
        {
            std::lock_guard lock(bus->mutex);
            handler = bus->events;
        }
        if (handler) handler(event);
    }

    // On the GLib thread: connect and subscribe with this context as the thread's default, so the
    // signals are dispatched here.
    void serve(std::string address) {
        g_main_context_push_thread_default(context);
        if (address.empty()) {
            Log::info(kLogCategory, "no session bus: desktop notifications unavailable");
        } else if (const auto& loaded = GioLibrary::load(); !loaded) {
            Log::info(kLogCategory, "desktop notifications unavailable: " + loaded.error().message);
        } else {
            gio = &*loaded;
            if (auto made = gio->connectTo(address)) connection = *made;
            else Log::info(kLogCategory, "desktop notifications unavailable: " + made.error().message);
        }
        if (connection) {
            subscription = gio->subscribe(connection, nullptr, kService, nullptr, kPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                          &Bus::onSignal, this, nullptr);
        }
        {
            std::lock_guard lock(mutex);
            ready = true;
        }
        readyChanged.notify_all();
        g_main_loop_run(loop);
        if (connection) {
            gio->unsubscribe(connection, subscription);
            gio->close(connection, nullptr, nullptr);
            g_object_unref(connection);
            connection = nullptr;
        }
        g_main_context_pop_thread_default(context);
    }

    GVariant* call(const char* destination, const char* path, const char* interface, const char* method,
                   GVariant* parameters, const GVariantType* replyType, std::string& failure) {
        if (!connection) {
            if (parameters) g_variant_unref(g_variant_ref_sink(parameters));
            failure = "no session bus";
            return nullptr;
        }
        GError* error = nullptr;
        GVariant* reply = gio->call(connection, destination, path, interface, method, parameters,
                                                      replyType, G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &error);
        if (!reply) failure = takeGioMessage(error);
        return reply;
    }
};

DesktopNotifications::DesktopNotifications() : bus_(std::make_unique<Bus>()) {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    bus_->thread = std::thread([bus = bus_.get(), address = std::string(address ? address : "")] { bus->serve(address); });
    std::unique_lock lock(bus_->mutex);
    bus_->readyChanged.wait(lock, [this] { return bus_->ready; });
}

DesktopNotifications::~DesktopNotifications() {
    g_main_context_invoke(bus_->context, [](gpointer loop) -> gboolean {
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
        return G_SOURCE_REMOVE;
    }, bus_->loop);
    bus_->thread.join();
    g_main_loop_unref(bus_->loop);
    g_main_context_unref(bus_->context);
}

bool DesktopNotifications::serviceRuns() {
    std::string failure;
    GVariant* reply = bus_->call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
                                 g_variant_new("(s)", kService), G_VARIANT_TYPE("(b)"), failure);
    if (!reply) {
        Log::debug(kLogCategory, "cannot ask the session bus for a notification service: " + failure);
        return false;
    }
    gboolean owned = FALSE;
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
    if (!owned) Log::debug(kLogCategory, "no desktop notification service on the session bus");
    return owned;
}

Expected<std::uint32_t> DesktopNotifications::show(const NotificationRequest& request,
                                                   const std::vector<NotificationAction>& actions, std::uint32_t replacesId) {
    GVariantBuilder actionList;
    g_variant_builder_init(&actionList, G_VARIANT_TYPE("as"));
    for (const auto& action : actions) {
        g_variant_builder_add(&actionList, "s", action.identifier.c_str());
        g_variant_builder_add(&actionList, "s", action.title.c_str());
    }
    g_variant_builder_add(&actionList, "s", kPresenterTapAction);
    g_variant_builder_add(&actionList, "s", "");

    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    if (!request.content.attachments.empty()) {
        const std::string path = request.content.attachments.front().file.string();
        g_variant_builder_add(&hints, "{sv}", "image-path", g_variant_new_string(path.c_str()));
    }
    if (request.content.sound) g_variant_builder_add(&hints, "{sv}", "sound-name", g_variant_new_string("message-new-instant"));

    std::string failure;
    GVariant* reply = bus_->call(kService, kPath, kService, "Notify",
                                 g_variant_new("(susssasa{sv}i)", "Velmarin", replacesId, "", request.content.title.c_str(),
                                               request.content.body.c_str(), &actionList, &hints, -1),
                                 G_VARIANT_TYPE("(u)"), failure);
    if (!reply) return fail("notifications", "Notify failed: " + failure);
    std::uint32_t id = 0;
    g_variant_get(reply, "(u)", &id);
    g_variant_unref(reply);
    return id;
}

void DesktopNotifications::close(std::uint32_t id) {
    std::string failure;
    GVariant* reply = bus_->call(kService, kPath, kService, "CloseNotification", g_variant_new("(u)", id), nullptr, failure);
    if (!reply) {
        Log::debug(kLogCategory, "CloseNotification " + std::to_string(id) + " failed: " + failure);
        return;
    }
    g_variant_unref(reply);
}

void DesktopNotifications::showBadge(std::int64_t count) {
    if (!bus_->connection) return;
    GVariantBuilder properties;
    g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&properties, "{sv}", "count", g_variant_new_int64(count));
    g_variant_builder_add(&properties, "{sv}", "count-visible", g_variant_new_boolean(count > 0));
    GError* error = nullptr;
    if (!bus_->gio->emitSignal(bus_->connection, nullptr, kLauncherEntryPath, "com.canonical.Unity.LauncherEntry", "Update",
                               g_variant_new("(sa{sv})", kLauncherEntryApp, &properties), &error))
        Log::debug(kLogCategory, "the launcher's badge was not sent: " + takeGioMessage(error));
}

void DesktopNotifications::setEvents(Events events) {
    std::lock_guard lock(bus_->mutex);
    bus_->events = std::move(events);
}

}  // namespace velmarin::platform
