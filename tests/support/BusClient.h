#pragma once
// BusClient: calls methods on a session bus as another program would (GNOME Shell, KRunner): one
// connection, blocking calls of at most ten seconds (a call may start the service first).
// Thread safety: one thread.

#include <string>

#include <gio/gio.h>

namespace velmarin::testing {

class BusClient {
public:
    explicit BusClient(const std::string& address);
    ~BusClient();
    BusClient(const BusClient&) = delete;
    BusClient& operator=(const BusClient&) = delete;

    // The reply (owned by the caller), or nullptr with the error's text in `failure`.
    GVariant* call(const char* name, const char* path, const char* interface, const char* method, GVariant* parameters,
                   const char* replyType, std::string* failure = nullptr);

private:
    GDBusConnection* connection_ = nullptr;
};

}  // namespace velmarin::testing
