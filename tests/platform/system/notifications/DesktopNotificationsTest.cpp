// The desktop presenter against a notification server of our own on a private session bus: a
// dbus-daemon started by the test, and a small server that owns org.freedesktop.Notifications, records
// every Notify and emits the signals a learner's clicks would.
#include <gtest/gtest.h>

#include <gio/gio.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "TempFolder.h"
#include "TestRuntime.h"
#include "system/notifications/DesktopNotifications.h"
#include "system/notifications/LocalUserNotificationCenter.h"

extern char** environ;

namespace velmarin::testing {
namespace {

using namespace std::chrono_literals;

// dbus-daemon --session on a fresh address, stopped with the object; DBUS_SESSION_BUS_ADDRESS points at
// it meanwhile.
class PrivateBus {
public:
    PrivateBus() {
        int out[2];
        if (pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        char* argv[] = {const_cast<char*>("dbus-daemon"), const_cast<char*>("--session"), const_cast<char*>("--nofork"),
                        const_cast<char*>("--print-address=1"), nullptr};
        const int spawned = posix_spawnp(&pid_, "dbus-daemon", &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        if (spawned != 0) {
            pid_ = 0;
            close(out[0]);
            return;
        }
        char c;
        while (read(out[0], &c, 1) == 1 && c != '\n') address_ += c;
        close(out[0]);
        if (const char* previous = std::getenv("DBUS_SESSION_BUS_ADDRESS")) previous_ = previous;
        setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
    }
    ~PrivateBus() {
        if (previous_) setenv("DBUS_SESSION_BUS_ADDRESS", previous_->c_str(), 1);
        else unsetenv("DBUS_SESSION_BUS_ADDRESS");
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& address() const { return address_; }

private:
    pid_t pid_ = 0;
    std::string address_;
    std::optional<std::string> previous_;
};

constexpr const char* kIntrospection = R"(<node><interface name="org.freedesktop.Notifications">
  <method name="Notify"><arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
    <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
    <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/></method>
  <method name="CloseNotification"><arg type="u" direction="in"/></method>
  <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
  <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
</interface></node>)";

struct Notified {
    std::uint32_t replacesId = 0, id = 0;
    std::string summary, body, imagePath;
    std::vector<std::string> actions;
};

// Owns the notification service's name on the bus and records what it is asked.
class RecordingServer {
public:
    explicit RecordingServer(const std::string& address) {
        thread_ = std::thread([this, address] { serve(address); });
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return state_ != State::starting; });
    }
    ~RecordingServer() {
        g_main_context_invoke(context_, [](gpointer loop) -> gboolean {
            g_main_loop_quit(static_cast<GMainLoop*>(loop));
            return G_SOURCE_REMOVE;
        }, loop_);
        thread_.join();
        g_main_loop_unref(loop_);
        g_main_context_unref(context_);
    }
    bool owned() {
        std::lock_guard lock(mutex_);
        return state_ == State::owned;
    }
    std::vector<Notified> notified() {
        std::lock_guard lock(mutex_);
        return notified_;
    }
    std::vector<std::uint32_t> closed() {
        std::lock_guard lock(mutex_);
        return closed_;
    }
    void emitAction(std::uint32_t id, const char* key) { emit("ActionInvoked", g_variant_new("(us)", id, key)); }
    void emitClosed(std::uint32_t id, std::uint32_t reason) { emit("NotificationClosed", g_variant_new("(uu)", id, reason)); }

private:
    enum class State { starting, owned, failed };

    void emit(const char* signal, GVariant* parameters) {
        g_dbus_connection_emit_signal(connection_, nullptr, "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
                                      signal, parameters, nullptr);
        g_dbus_connection_flush_sync(connection_, nullptr, nullptr);
    }

    void settle(State state) {
        std::lock_guard lock(mutex_);
        state_ = state;
        changed_.notify_all();
    }

    static void onCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* parameters,
                       GDBusMethodInvocation* invocation, gpointer self) {
        auto* server = static_cast<RecordingServer*>(self);
        if (g_strcmp0(method, "CloseNotification") == 0) {
            std::uint32_t id = 0;
            g_variant_get(parameters, "(u)", &id);
            std::lock_guard lock(server->mutex_);
            server->closed_.push_back(id);
            g_dbus_method_invocation_return_value(invocation, nullptr);
            return;
        }
        Notified n;
        const gchar *app, *icon, *summary, *body;
        GVariantIter* actions;
        GVariant* hints;
        gint32 timeout;
        g_variant_get(parameters, "(&su&s&s&sas@a{sv}i)", &app, &n.replacesId, &icon, &summary, &body, &actions, &hints, &timeout);
        n.summary = summary;
        n.body = body;
        const gchar* action;
        while (g_variant_iter_next(actions, "&s", &action)) n.actions.push_back(action);
        g_variant_iter_free(actions);
        const gchar* image = nullptr;
        if (g_variant_lookup(hints, "image-path", "&s", &image)) n.imagePath = image;
        g_variant_unref(hints);
        std::lock_guard lock(server->mutex_);
        n.id = n.replacesId ? n.replacesId : ++server->lastId_;
        server->notified_.push_back(n);
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", n.id));
    }

    void serve(const std::string& address) {
        g_main_context_push_thread_default(context_);
        connection_ = g_dbus_connection_new_for_address_sync(
            address.c_str(),
            GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        if (!connection_) {
            settle(State::failed);
            g_main_context_pop_thread_default(context_);
            return;
        }
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
        static const GDBusInterfaceVTable vtable{&RecordingServer::onCall, nullptr, nullptr, {}};
        g_dbus_connection_register_object(connection_, "/org/freedesktop/Notifications", node->interfaces[0], &vtable, this,
                                          nullptr, nullptr);
        GVariant* reply = g_dbus_connection_call_sync(connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                      "org.freedesktop.DBus", "RequestName",
                                                      g_variant_new("(su)", "org.freedesktop.Notifications", 4u),
                                                      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
        std::uint32_t result = 0;
        if (reply) {
            g_variant_get(reply, "(u)", &result);
            g_variant_unref(reply);
        }
        settle(result == 1 ? State::owned : State::failed);
        g_main_loop_run(loop_);
        g_dbus_node_info_unref(node);
        g_dbus_connection_close_sync(connection_, nullptr, nullptr);
        g_object_unref(connection_);
        g_main_context_pop_thread_default(context_);
    }

    GMainContext* context_ = g_main_context_new();
    GMainLoop* loop_ = g_main_loop_new(context_, FALSE);
    GDBusConnection* connection_ = nullptr;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    State state_ = State::starting;
    std::vector<Notified> notified_;
    std::vector<std::uint32_t> closed_;
    std::uint32_t lastId_ = 40;
};

struct DesktopFixture : ::testing::Test {
    void SetUp() override {
        ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start: install it with scripts/setup (package dbus-daemon)";
    }
    PrivateBus bus;
};

using DesktopNotificationsOnABus = DesktopFixture;

TEST_F(DesktopNotificationsOnABus, AuthorisedExactlyWhileAServiceOwnsItsName) {
    platform::DesktopNotifications presenter;
    EXPECT_FALSE(presenter.serviceRuns());
    RecordingServer server(bus.address());
    ASSERT_TRUE(server.owned());
    EXPECT_TRUE(presenter.serviceRuns());
}

TEST_F(DesktopNotificationsOnABus, ACardArrivesAtItsTimeAndTheLearnersClicksComeBack) {
    RecordingServer server(bus.address());
    ASSERT_TRUE(server.owned());
    TestRuntime runtime;
    TempFolder folder;
    const auto picture = folder / "vocab-1.png";
    writeText(picture, "\x89PNG\r\n\x1a\n");

    struct Delegate final : platform::UserNotificationDelegate {
        platform::PresentationOptions willPresent(const platform::NotificationRequest&) override { return {true, true, true, false}; }
        void didReceive(platform::UserNotificationCenter&, const platform::NotificationResponse& response) override {
            std::lock_guard lock(mutex);
            actions.push_back(response.actionIdentifier);
            runtime::MainActor::post([] {});
        }
        std::vector<std::string> seen() {
            std::lock_guard lock(mutex);
            return actions;
        }
        std::mutex mutex;
        std::vector<std::string> actions;
    };
    auto delegate = std::make_shared<Delegate>();
    auto center = platform::LocalUserNotificationCenter::make(folder / "notifications.json",
                                                              std::make_shared<platform::DesktopNotifications>(),
                                                              &platform::Calendar::utc);
    center->setDelegate(delegate);
    center->setCategories({{"PASSIVE_CARD", {{"PASSIVE_AGAIN", "Quên"}, {"PASSIVE_GOOD", "Nhớ"}}, true}});
    center->start();
    EXPECT_EQ(center->authorizationStatus(), platform::AuthorizationStatus::authorized);

    // 2026-01-15 09:00 UTC is the manual clock's start: the card is due at 09:15.
    platform::NotificationRequest card;
    card.identifier = "passive-0";
    card.content.title = "食べる";
    card.content.body = "たべる · ăn";
    card.content.categoryIdentifier = "PASSIVE_CARD";
    card.content.attachments = {{"vocab:1", picture}};
    card.content.userInfo = {{"itemKey", "vocab:1"}};
    card.trigger = {2026, 1, 15, 9, 15, 0, false};
    ASSERT_TRUE(center->add(card));
    runtime.runUntilIdle();
    runtime.advance(14min);
    runtime.runUntilIdle();
    EXPECT_TRUE(server.notified().empty());
    runtime.advance(1min);
    ASSERT_TRUE(runtime.runUntil([&] { return center->shown().size() == 1; }));

    auto notified = server.notified();
    ASSERT_EQ(notified.size(), 1u);
    EXPECT_EQ(notified[0].summary, "食べる");
    EXPECT_EQ(notified[0].body, "たべる · ăn");
    EXPECT_EQ(notified[0].actions, (std::vector<std::string>{"PASSIVE_AGAIN", "Quên", "PASSIVE_GOOD", "Nhớ", "default", ""}));
    EXPECT_EQ(notified[0].replacesId, 0u);
    ASSERT_FALSE(notified[0].imagePath.empty());
    EXPECT_NE(notified[0].imagePath, picture.string()) << "the centre's own copy";
    EXPECT_EQ(readText(notified[0].imagePath), readText(picture));

    // The same identifier again replaces the notification on screen.
    card.content.title = "飲む";
    card.trigger.minute = 20;
    ASSERT_TRUE(center->add(card));
    runtime.runUntilIdle();
    runtime.advance(5min);
    ASSERT_TRUE(runtime.runUntil([&] { return server.notified().size() == 2 && center->shown().at(0).content.title == "飲む"; }));
    EXPECT_EQ(server.notified()[1].replacesId, notified[0].id);

    server.emitAction(notified[0].id, "PASSIVE_GOOD");
    ASSERT_TRUE(runtime.runUntil([&] { return delegate->seen().size() == 1; }));
    EXPECT_EQ(delegate->seen()[0], "PASSIVE_GOOD");
    server.emitClosed(notified[0].id, 2);  // the server closes what was answered: nothing more
    ASSERT_TRUE(center->add(card));        // a turn of the loop after the signal
    runtime.runUntilIdle();
    EXPECT_EQ(delegate->seen().size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(picture));
    center->stop();
}

}  // namespace
}  // namespace velmarin::testing
