#pragma once
// NotificationStore: what the local notification centre keeps across restarts, in notifications.json
// in the app folder: the categories, the pending requests with the moment each fires next, the
// notifications on screen with the desktop's id for each, the badge, and the responses given but not
// yet handled.
// File: one JSON object {"categories", "pending": [{"request", "nextFire"}], "shown": [{"request",
// "serverId"}], "badge", "responses": [{"id", "request", "actionIdentifier", "date"}]}; moments as
// seconds since 1970. A file that does not read is moved aside (logged) and the centre starts empty;
// a missing file is an empty centre. Writes replace the file atomically; a save of what the file
// already holds (as last read or written) writes nothing, so a start that changes nothing waits for
// no disk.
// Thread safety: none; the centre serialises its use. The running instance is the file's only writer.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "system/Error.h"
#include "system/notifications/UserNotification.h"

namespace velmarin::platform {

struct PendingNotification {
    NotificationRequest request;
    std::optional<WallTime> nextFire;  // none: never fires (its trigger names no moment)
};

struct ShownNotification {
    NotificationRequest request;
    std::uint32_t serverId = 0;
};

struct NotificationState {
    std::vector<NotificationCategory> categories;
    std::vector<PendingNotification> pending;
    std::vector<ShownNotification> shown;
    std::int64_t badge = 0;
    std::vector<NotificationResponse> responses;
};

class NotificationStore {
public:
    explicit NotificationStore(std::filesystem::path file) : file_(std::move(file)) {}

    NotificationState load() const;
    Expected<void> save(const NotificationState& state) const;
    const std::filesystem::path& file() const { return file_; }

private:
    std::filesystem::path file_;
    // The file's bytes as last read or written; none until then.
    mutable std::optional<std::string> onDisk_;
};

}  // namespace velmarin::platform
