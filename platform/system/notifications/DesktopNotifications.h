#pragma once
// DesktopNotifications: the presenter of the Linux desktop: the notification service
// (org.freedesktop.Notifications) on the session bus, over GIO's D-Bus.
// One private connection to the bus named by DBUS_SESSION_BUS_ADDRESS at construction, served by its
// own GLib thread (BusThread), which receives the service's ActionInvoked and NotificationClosed signals
// and hands them to the events handler. Notify carries the request's title and body, the buttons as
// action pairs (identifier, title) followed by "default" (a tap on the notification), the first
// attachment as the "image-path" hint, and "sound-name" when the content asks for a sound.
// The badge goes to docks and launchers as the com.canonical.Unity.LauncherEntry Update signal
// (count, count-visible) for application://velmarin.desktop, the desktop entry's id; nobody needs to
// listen. The last one sent before the presenter goes still leaves: the connection is flushed first.
// Without a bus, or when the connection fails, nothing is shown and serviceRuns() is false (logged once).
// Thread safety: any thread; calls block for the bus's answer (at most 2 s).

#include <memory>

#include "system/notifications/NotificationPresenter.h"

namespace velmarin::platform {

class DesktopNotifications final : public NotificationPresenter {
public:
    DesktopNotifications();
    ~DesktopNotifications() override;
    DesktopNotifications(const DesktopNotifications&) = delete;
    DesktopNotifications& operator=(const DesktopNotifications&) = delete;

    bool serviceRuns() override;
    Expected<std::uint32_t> show(const NotificationRequest& request, const std::vector<NotificationAction>& actions,
                                 std::uint32_t replacesId) override;
    void close(std::uint32_t id) override;
    void showBadge(std::int64_t count) override;
    void setEvents(Events events) override;

private:
    struct Bus;
    std::unique_ptr<Bus> bus_;
};

}  // namespace velmarin::platform
