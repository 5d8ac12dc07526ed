/*
 * Talks to the desktop notification service over the session D-Bus through a BusThread. The
 * constructor connects to the address in DBUS_SESSION_BUS_ADDRESS and subscribes to the service's
 * signals. serviceRuns, show and close make method calls through that thread, and showBadge emits
 * a launcher-entry Update signal on its connection. Signals arrive on the bus thread, become
 * PresenterEvents, and go to the handler set by setEvents, which is swapped under a mutex. If no
 * bus thread started, calls fail with "dbus" and showBadge sends nothing.
 */
#include "system/notifications/DesktopNotifications.h"

#include <gio/gio.h>

#include <cstdlib>
#include <mutex>

#include "system/Log.h"
#include "system/dbus/BusThread.h"

namespace velmarin::platform {

namespace {

constexpr const char* kDesktopNotificationsLog = "notifications";
constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
// Docks match the signal's application to a desktop entry by its id; the path is ours to choose.
constexpr const char* kLauncherEntryApp = "application://velmarin.desktop";
constexpr const char* kLauncherEntryPath = "/com/canonical/unity/launcherentry/velmarin";

}  // namespace

// The signals heard and where they go; the bus thread, when there is a bus to talk to.
struct DesktopNotifications::Bus {
    // events is written by setEvents on the caller's thread and read by onSignal on the bus
    // thread.
    std::mutex mutex;  // guards events
    Events events;
    // Only attach and detach touch this value, and both run on the bus thread.
    guint subscription = 0;  // set on the bus thread before start() answers
    std::unique_ptr<BusThread> thread;  // last: it stops before the events go

    // Only two signals are handled: ActionInvoked, which carries an id and an action key, and
    // NotificationClosed, which carries an id and a reason. Anything else, including these names
    // with another signature, is dropped. The signature is checked first because g_variant_get
    // with a format that does not match is a programming error in GLib.
    static void onSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal,
                         GVariant* parameters, gpointer self) {
        auto* bus = static_cast<Bus*>(self);
        PresenterEvent event;
        if (g_strcmp0(signal, "ActionInvoked") == 0 && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
            const gchar* key = nullptr;
            // "&s" borrows the string from the variant, so key is valid only while parameters
            // lives, which covers this call.
            g_variant_get(parameters, "(u&s)", &event.id, &key);
            event.kind = PresenterEvent::Kind::action;
            event.actionKey = key;
        } else if (g_strcmp0(signal, "NotificationClosed") == 0 && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
            g_variant_get(parameters, "(uu)", &event.id, &event.reason);
            event.kind = PresenterEvent::Kind::closed;
        } else {
            return;
        }
        // The handler is copied under the lock and called outside it. A handler that calls
        // setEvents therefore does not deadlock, and replacing the handler does not disturb a call
        // already running.
        Events handler;
        {
            std::lock_guard lock(bus->mutex);
            handler = bus->events;
        }
        if (handler) handler(event);
    }

    void connect(const std::string& address) {
        // attach runs on the bus thread once it is connected and registers this Bus as the signal
        // callback's data. That is sound because thread is the member destroyed first.
        auto started = BusThread::start(
            address, {.attach =
                          [this](const GioLibrary& gio, GDBusConnection* connection) -> Expected<void> {
                              subscription = gio.subscribe(connection, nullptr, kService, nullptr, kPath, nullptr,
                                                           G_DBUS_SIGNAL_FLAGS_NONE, &Bus::onSignal, this, nullptr);
                              return {};
                          },
                      .detach = [this](const GioLibrary& gio, GDBusConnection* connection) {
                          gio.unsubscribe(connection, subscription);
                      }});
        // When starting fails, thread stays empty, so every later call answers "no session bus".
        if (started) thread = std::move(*started);
        else Log::info(kDesktopNotificationsLog, "desktop notifications unavailable: " + started.error().message);
    }

    Expected<GVariant*> call(const char* destination, const char* path, const char* interface, const char* method,
                             GVariant* parameters, const GVariantType* replyType) {
        if (!thread) {
            // Parameters built with g_variant_new are floating. Sinking and then releasing them
            // frees them here, since nothing else will take them.
            if (parameters) g_variant_unref(g_variant_ref_sink(parameters));
            return fail("dbus", "no session bus");
        }
        return thread->call(destination, path, interface, method, parameters, replyType);
    }
};

DesktopNotifications::DesktopNotifications() : bus_(std::make_unique<Bus>()) {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    bus_->connect(address ? address : "");
}

// Defined here, where Bus is a complete type, which unique_ptr<Bus> needs in order to destroy it.
DesktopNotifications::~DesktopNotifications() = default;

// Asks the bus daemon whether any connection owns the notification service's name; a failed call
// counts as no service.
bool DesktopNotifications::serviceRuns() {
    auto reply = bus_->call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
                            g_variant_new("(s)", kService), G_VARIANT_TYPE("(b)"));
    if (!reply) {
        Log::debug(kDesktopNotificationsLog, "cannot ask the session bus for a notification service: " + reply.error().message);
        return false;
    }
    gboolean owned = FALSE;
    g_variant_get(*reply, "(b)", &owned);
    // The caller owns the reply and releases it after reading.
    g_variant_unref(*reply);
    if (!owned) Log::debug(kDesktopNotificationsLog, "no desktop notification service on the session bus");
    return owned;
}

Expected<std::uint32_t> DesktopNotifications::show(const NotificationRequest& request,
                                                   const std::vector<NotificationAction>& actions, std::uint32_t replacesId) {
    // The action list is flat, alternating identifiers and labels. The presenter's tap action,
    // with an empty label, is always appended after the caller's actions.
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
    // Only the first attachment is shown, as an image-path hint.
    if (!request.content.attachments.empty()) {
        const std::string path = request.content.attachments.front().file.string();
        g_variant_builder_add(&hints, "{sv}", "image-path", g_variant_new_string(path.c_str()));
    }
    if (request.content.sound) g_variant_builder_add(&hints, "{sv}", "sound-name", g_variant_new_string("message-new-instant"));

    // The arguments are the application name, the id to replace, an empty icon, the summary, the
    // body, the actions, the hints and a timeout of -1 (the server's default). The returned id is
    // the one that replacesId, close and the signals' events refer to.
    auto reply = bus_->call(kService, kPath, kService, "Notify",
                            g_variant_new("(susssasa{sv}i)", "Velmarin", replacesId, "", request.content.title.c_str(),
                                          request.content.body.c_str(), &actionList, &hints, -1),
                            G_VARIANT_TYPE("(u)"));
    if (!reply) return fail("notifications", "Notify failed: " + reply.error().message);
    std::uint32_t id = 0;
    g_variant_get(*reply, "(u)", &id);
    g_variant_unref(*reply);
    return id;
}

void DesktopNotifications::close(std::uint32_t id) {
    // No reply type is required; a failure is only logged.
    auto reply = bus_->call(kService, kPath, kService, "CloseNotification", g_variant_new("(u)", id), nullptr);
    if (!reply) {
        Log::debug(kDesktopNotificationsLog, "CloseNotification " + std::to_string(id) + " failed: " + reply.error().message);
        return;
    }
    g_variant_unref(*reply);
}

void DesktopNotifications::showBadge(std::int64_t count) {
    // Without a bus thread, the badge is silently not sent.
    if (!bus_->thread) return;
    GVariantBuilder properties;
    g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&properties, "{sv}", "count", g_variant_new_int64(count));
    // A count of zero or less hides the badge while still sending the count.
    g_variant_builder_add(&properties, "{sv}", "count-visible", g_variant_new_boolean(count > 0));
    GError* error = nullptr;
    // A null destination broadcasts the signal to any launcher listening on the bus.
    if (!bus_->thread->gio().emitSignal(bus_->thread->connection(), nullptr, kLauncherEntryPath, "com.canonical.Unity.LauncherEntry",
                                        "Update", g_variant_new("(sa{sv})", kLauncherEntryApp, &properties), &error))
        Log::debug(kDesktopNotificationsLog, "the launcher's badge was not sent: " + takeGioMessage(error));
}

// A signal already being dispatched may still run the handler that was replaced, since it works
// from its own copy.
void DesktopNotifications::setEvents(Events events) {
    std::lock_guard lock(bus_->mutex);
    bus_->events = std::move(events);
}

}  // namespace velmarin::platform
