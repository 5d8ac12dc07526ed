#include "passive/PassiveConfig.h"

#include <limits>

#include <nlohmann/json.hpp>

namespace velmarin {

namespace {

using Json = nlohmann::json;

struct WrongType {};

// The stored value of `key`, absent for a missing key or null; WrongType for another JSON type.
std::optional<bool> optionalBool(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    if (!it->is_boolean()) throw WrongType{};
    return it->get<bool>();
}

std::optional<std::int64_t> optionalInt(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    if (it->is_number_integer() && !it->is_number_unsigned()) return it->get<std::int64_t>();
    // An unsigned number fits only up to the signed maximum.
    if (it->is_number_unsigned() && it->get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<std::int64_t>::max()))
        return static_cast<std::int64_t>(it->get<std::uint64_t>());
    throw WrongType{};
}

}  // namespace

Json PassiveConfig::toJson() const {
    return Json{{"enabled", enabled},
                {"intervalSeconds", intervalSeconds},
                {"startHour", startHour},
                {"endHour", endHour},
                {"includeHanViet", includeHanViet},
                {"includeExample", includeExample},
                {"soundEnabled", soundEnabled},
                {"dailyCap", dailyCap}};
}

std::optional<PassiveConfig> PassiveConfig::fromJson(const Json& object) {
    if (!object.is_object()) return std::nullopt;
    try {
        PassiveConfig config;
        config.enabled = optionalBool(object, "enabled").value_or(true);
        // Every key is read, so a wrongly typed legacy key fails the object even when unused.
        const auto seconds = optionalInt(object, "intervalSeconds");
        const auto minutes = optionalInt(object, "intervalMinutes");
        if (seconds) {
            config.intervalSeconds = *seconds;
        } else {
            const std::int64_t m = minutes.value_or(15);
            constexpr std::int64_t limit = std::numeric_limits<std::int64_t>::max() / 60;
            if (m > limit || m < -limit) return std::nullopt;  // minutes * 60 would overflow
            config.intervalSeconds = m * 60;
        }
        config.startHour = optionalInt(object, "startHour").value_or(8);
        config.endHour = optionalInt(object, "endHour").value_or(22);
        config.includeHanViet = optionalBool(object, "includeHanViet").value_or(true);
        config.includeExample = optionalBool(object, "includeExample").value_or(false);
        config.soundEnabled = optionalBool(object, "soundEnabled").value_or(false);
        config.dailyCap = optionalInt(object, "dailyCap").value_or(40);
        return config;
    } catch (const WrongType&) {
        return std::nullopt;
    }
}

}  // namespace velmarin
