/*
 * Defines nlohmann::json to_json and from_json pairs for the notification value types. The library
 * finds them by argument-dependent lookup, both in get<T>() and when one of these values is placed
 * inside a json initializer. Optional fields are written only when present and read back as absent
 * when their key is missing. Every from_json throws a json exception on a missing key or a wrong
 * type, and NotificationStore::load catches these.
 */
#include "system/notifications/UserNotification.h"

namespace velmarin::platform {

using nlohmann::json;

namespace {

// An absent value leaves the key out rather than writing null. readOptional checks only whether
// the key is present, so a null stored under a key would make get<int> throw.
void putOptional(json& out, const char* key, const std::optional<int>& value) {
    if (value) out[key] = *value;
}

std::optional<int> readOptional(const json& in, const char* key) {
    if (!in.contains(key)) return std::nullopt;
    return in.at(key).get<int>();
}

}  // namespace

void to_json(json& out, const NotificationAction& value) {
    out = {{"identifier", value.identifier}, {"title", value.title}};
}

void from_json(const json& in, NotificationAction& value) {
    value.identifier = in.at("identifier").get<std::string>();
    value.title = in.at("title").get<std::string>();
}

void to_json(json& out, const NotificationCategory& value) {
    // The actions vector is converted element by element through the NotificationAction to_json
    // above.
    out = {{"identifier", value.identifier}, {"actions", value.actions}, {"customDismissAction", value.customDismissAction}};
}

void from_json(const json& in, NotificationCategory& value) {
    value.identifier = in.at("identifier").get<std::string>();
    value.actions = in.at("actions").get<std::vector<NotificationAction>>();
    value.customDismissAction = in.at("customDismissAction").get<bool>();
}

void to_json(json& out, const NotificationContent& value) {
    json attachments = json::array();
    for (const auto& attachment : value.attachments)
        attachments.push_back({{"identifier", attachment.identifier}, {"file", attachment.file.string()}});
    out = {{"title", value.title},
           {"body", value.body},
           {"categoryIdentifier", value.categoryIdentifier},
           {"threadIdentifier", value.threadIdentifier},
           {"sound", value.sound},
           {"attachments", std::move(attachments)},
           {"userInfo", value.userInfo}};
    // The badge key is omitted when there is no badge; from_json below reads its absence back as
    // none.
    if (value.badge) out["badge"] = *value.badge;
}

void from_json(const json& in, NotificationContent& value) {
    value.title = in.at("title").get<std::string>();
    value.body = in.at("body").get<std::string>();
    value.categoryIdentifier = in.at("categoryIdentifier").get<std::string>();
    value.threadIdentifier = in.at("threadIdentifier").get<std::string>();
    value.sound = in.at("sound").get<bool>();
    value.badge = in.contains("badge") ? std::optional(in.at("badge").get<std::int64_t>()) : std::nullopt;
    // The target may already hold attachments, so it is cleared first. Without this, the
    // attachments read from the file would be appended to the old ones.
    value.attachments.clear();
    for (const json& attachment : in.at("attachments"))
        value.attachments.push_back({attachment.at("identifier").get<std::string>(),
                                     std::filesystem::path(attachment.at("file").get<std::string>())});
    // userInfo is copied as it is, then checked. A number or an array, for example, throws
    // type_error 302, and the whole file is rejected.
    value.userInfo = in.at("userInfo");
    if (!value.userInfo.is_object() && !value.userInfo.is_null())
        throw json::type_error::create(302, "userInfo is neither an object nor null", &in);
}

void to_json(json& out, const CalendarTrigger& value) {
    // repeats is always written; each date and time component is written only when it is set.
    out = {{"repeats", value.repeats}};
    putOptional(out, "year", value.year);
    putOptional(out, "month", value.month);
    putOptional(out, "day", value.day);
    putOptional(out, "hour", value.hour);
    putOptional(out, "minute", value.minute);
    putOptional(out, "second", value.second);
}

void from_json(const json& in, CalendarTrigger& value) {
    value.repeats = in.at("repeats").get<bool>();
    value.year = readOptional(in, "year");
    value.month = readOptional(in, "month");
    value.day = readOptional(in, "day");
    value.hour = readOptional(in, "hour");
    value.minute = readOptional(in, "minute");
    value.second = readOptional(in, "second");
}

void to_json(json& out, const NotificationRequest& value) {
    // content and trigger are converted by the NotificationContent and CalendarTrigger overloads
    // in this file.
    out = {{"identifier", value.identifier}, {"content", value.content}, {"trigger", value.trigger}};
}

void from_json(const json& in, NotificationRequest& value) {
    value.identifier = in.at("identifier").get<std::string>();
    value.content = in.at("content").get<NotificationContent>();
    // A missing or malformed identifier, content or trigger throws, so a request is never read
    // back in part.
    value.trigger = in.at("trigger").get<CalendarTrigger>();
}

}  // namespace velmarin::platform
