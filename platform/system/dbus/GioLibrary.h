#pragma once
// GioLibrary: GIO's D-Bus entries, loaded (SharedLibrary) the first time a session bus is there to talk
// to: GIO brings a dozen libraries (gmodule, mount, selinux, ffi…) that a start without a bus never
// needs. GLib and GObject, which every run uses, are linked; GVariant is GLib's.
// Also connectTo: a private connection to the bus at an address, made with these entries (BusThread serves one).
// Thread safety: load() from any thread (loaded once); the entries are GIO's own.

#include <gio/gio.h>

#include <string>

#include "system/Error.h"

namespace velmarin::platform {

struct GioLibrary {
    decltype(&g_dbus_connection_new_for_address_sync) connect = nullptr;
    decltype(&g_dbus_connection_set_exit_on_close) setExitOnClose = nullptr;
    decltype(&g_dbus_connection_signal_subscribe) subscribe = nullptr;
    decltype(&g_dbus_connection_signal_unsubscribe) unsubscribe = nullptr;
    decltype(&g_dbus_connection_close_sync) close = nullptr;
    decltype(&g_dbus_connection_call_sync) call = nullptr;
    decltype(&g_dbus_connection_emit_signal) emitSignal = nullptr;
    decltype(&g_dbus_connection_flush_sync) flush = nullptr;
    decltype(&g_dbus_connection_register_object) registerObject = nullptr;
    decltype(&g_dbus_connection_unregister_object) unregisterObject = nullptr;
    decltype(&g_dbus_node_info_new_for_xml) parseNodeInfo = nullptr;
    decltype(&g_dbus_node_info_unref) releaseNodeInfo = nullptr;
    decltype(&g_dbus_method_invocation_return_value) returnValue = nullptr;
    decltype(&g_dbus_method_invocation_return_dbus_error) returnError = nullptr;

    // Answers the entries, or why they cannot be had (code "missing").
    static const Expected<GioLibrary>& load();

    // A private connection to the message bus at `address` (not closed when the bus goes away), or the
    // reason it could not be made.
    Expected<GDBusConnection*> connectTo(const std::string& address) const;
};

// GError's message, freeing it ("unknown error" for none).
std::string takeGioMessage(GError* error);

}  // namespace velmarin::platform
