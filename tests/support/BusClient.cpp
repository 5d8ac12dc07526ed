/*
 * Implements BusClient over GDBus. The constructor opens one authenticated message-bus connection
 * to the given address, and the destructor closes and releases it. call makes blocking method
 * calls on that connection. If connecting fails, connection_ stays null and every call fails with
 * "no connection".
 */
#include "BusClient.h"

namespace velmarin::testing {

BusClient::BusClient(const std::string& address) {
    connection_ = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
}

BusClient::~BusClient() {
    if (!connection_) return;
    g_dbus_connection_close_sync(connection_, nullptr, nullptr);
    g_object_unref(connection_);
}

GVariant* BusClient::call(const char* name, const char* path, const char* interface, const char* method, GVariant* parameters,
                          const char* replyType, std::string* failure) {
    if (!connection_) {
        if (failure) *failure = "no connection";
        // Sinks a floating parameters value and drops it, since no call will consume it.
        if (parameters) g_variant_unref(g_variant_ref_sink(parameters));
        return nullptr;
    }
    GError* error = nullptr;
    // 10000 ms is the ten-second bound on each call; a null replyType leaves the reply type
    // unchecked.
    GVariant* reply = g_dbus_connection_call_sync(connection_, name, path, interface, method, parameters,
                                                  replyType ? G_VARIANT_TYPE(replyType) : nullptr, G_DBUS_CALL_FLAGS_NONE, 10000,
                                                  nullptr, &error);
    if (!reply && failure) *failure = error ? error->message : "unknown error";
    if (error) g_error_free(error);
    return reply;
}

}  // namespace velmarin::testing
