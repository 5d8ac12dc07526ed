/*
 * Resolves GIO's D-Bus functions from the shared library once per process and makes bus
 * connections with them, turning GError results into this program's errors.
 */
#include "system/dbus/GioLibrary.h"

#include "system/SharedLibrary.h"

namespace velmarin::platform {

const Expected<GioLibrary>& GioLibrary::load() {
    // A function-local static, so the lookup runs once even with concurrent callers, and its
    // outcome, success or failure, is what every later call gets: a missing library is not
    // retried.
    static const Expected<GioLibrary> loaded = []() -> Expected<GioLibrary> {
        LibraryBinder bind("libgio-2.0.so.0");
        GioLibrary gio;
        bind(gio.connect, "g_dbus_connection_new_for_address_sync");
        bind(gio.setExitOnClose, "g_dbus_connection_set_exit_on_close");
        bind(gio.subscribe, "g_dbus_connection_signal_subscribe");
        bind(gio.unsubscribe, "g_dbus_connection_signal_unsubscribe");
        bind(gio.close, "g_dbus_connection_close_sync");
        bind(gio.call, "g_dbus_connection_call_sync");
        bind(gio.emitSignal, "g_dbus_connection_emit_signal");
        bind(gio.flush, "g_dbus_connection_flush_sync");
        bind(gio.registerObject, "g_dbus_connection_register_object");
        bind(gio.unregisterObject, "g_dbus_connection_unregister_object");
        bind(gio.parseNodeInfo, "g_dbus_node_info_new_for_xml");
        bind(gio.releaseNodeInfo, "g_dbus_node_info_unref");
        bind(gio.returnValue, "g_dbus_method_invocation_return_value");
        bind(gio.returnError, "g_dbus_method_invocation_return_dbus_error");
        // Checked once after every bind, so any entry that could not be bound makes the whole load
        // fail.
        if (bind.failure()) return tl::unexpected(*bind.failure());
        return gio;
    }();
    return loaded;
}

Expected<GDBusConnection*> GioLibrary::connectTo(const std::string& address) const {
    GError* error = nullptr;
    GDBusConnection* connection = connect(
        address.c_str(),
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (!connection) return fail("dbus", takeGioMessage(error));
    // With exit-on-close off, the bus going away does not end the process.
    setExitOnClose(connection, FALSE);
    return connection;
}

std::string takeGioMessage(GError* error) {
    // A null error gives "unknown error" and nothing is freed.
    std::string message = error ? error->message : "unknown error";
    if (error) g_error_free(error);
    return message;
}

}  // namespace velmarin::platform
