#pragma once
// The values the notification centre deals in: categories with their actions, the content of a
// notification, its calendar trigger, a request (identifier + content + trigger) and the learner's
// response to a shown notification. Each has a JSON form, the one notifications.json stores.
// Invariants: a request's identifier names it in the centre (adding the same identifier replaces the
// request); userInfo is a JSON object or null. Thread safety: values.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "runtime/Clock.h"

namespace velmarin::platform {

using runtime::WallTime;

// The action identifiers of a tap on the notification itself and of the learner closing it (the
// latter only for categories that ask for it with customDismissAction).
inline constexpr const char* kDefaultActionIdentifier = "velmarin.default";
inline constexpr const char* kDismissActionIdentifier = "velmarin.dismiss";

struct NotificationAction {
    std::string identifier;
    std::string title;
    friend bool operator==(const NotificationAction&, const NotificationAction&) = default;
};

struct NotificationCategory {
    std::string identifier;
    std::vector<NotificationAction> actions;
    bool customDismissAction = false;
    friend bool operator==(const NotificationCategory&, const NotificationCategory&) = default;
};

struct NotificationAttachment {
    std::string identifier;
    std::filesystem::path file;
    friend bool operator==(const NotificationAttachment&, const NotificationAttachment&) = default;
};

struct NotificationContent {
    std::string title;
    std::string body;
    std::string categoryIdentifier;
    std::string threadIdentifier;
    bool sound = false;
    std::optional<std::int64_t> badge;
    std::vector<NotificationAttachment> attachments;
    nlohmann::json userInfo = nlohmann::json::object();
    friend bool operator==(const NotificationContent&, const NotificationContent&) = default;
};

// Fires at the next moment whose local components equal the given ones (absent ones match any
// value); a trigger that does not repeat fires once.
struct CalendarTrigger {
    std::optional<int> year, month, day, hour, minute, second;
    bool repeats = false;
    friend bool operator==(const CalendarTrigger&, const CalendarTrigger&) = default;
};

struct NotificationRequest {
    std::string identifier;
    NotificationContent content;
    CalendarTrigger trigger;
    friend bool operator==(const NotificationRequest&, const NotificationRequest&) = default;
};

struct NotificationResponse {
    std::string id;  // unique per response, so a response handled twice can be recognised
    NotificationRequest request;
    std::string actionIdentifier;
    runtime::WallTime date;
};

struct PresentationOptions {
    bool banner = false, list = false, sound = false, badge = false;
    friend bool operator==(const PresentationOptions&, const PresentationOptions&) = default;
};

void to_json(nlohmann::json& json, const NotificationAction& value);
void from_json(const nlohmann::json& json, NotificationAction& value);
void to_json(nlohmann::json& json, const NotificationCategory& value);
void from_json(const nlohmann::json& json, NotificationCategory& value);
void to_json(nlohmann::json& json, const NotificationContent& value);
void from_json(const nlohmann::json& json, NotificationContent& value);
void to_json(nlohmann::json& json, const CalendarTrigger& value);
void from_json(const nlohmann::json& json, CalendarTrigger& value);
void to_json(nlohmann::json& json, const NotificationRequest& value);
void from_json(const nlohmann::json& json, NotificationRequest& value);

}  // namespace velmarin::platform
