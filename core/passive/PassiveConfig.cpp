/*
 * Reads and writes PassiveConfig as JSON and pulls stored values into the settings screen's
 * ranges. fromJson applies no range at all, so a decoded value may still need inRange. Its
 * defaults for absent keys match the member initialisers.
 */
#include "passive/PassiveConfig.h"

#include <limits>

#include <nlohmann/json.hpp>

#include "models/JsonFields.h"

namespace velmarin {

namespace {


// Only numbers written as integers: this program writes every field as one.
std::optional<std::int64_t> optionalInt(const nlohmann::json& object, const char* key) {
    return json_fields::optionalInt64(object, key, json_fields::PointNumbers::refused);
}

}  // namespace

nlohmann::json PassiveConfig::toJson() const {
    return nlohmann::json{{"enabled", enabled},
                {"intervalSeconds", intervalSeconds},
                {"startHour", startHour},
                {"endHour", endHour},
                {"includeHanViet", includeHanViet},
                {"includeExample", includeExample},
                {"soundEnabled", soundEnabled},
                {"dailyCap", dailyCap}};
}

PassiveConfig PassiveConfig::inRange() const {
    const PassiveConfig defaults;
    const auto within = [](std::int64_t value, std::int64_t low, std::int64_t high, std::int64_t fallback) {
        return value >= low && value <= high ? value : fallback;
    };
    PassiveConfig read = *this;
    // Bounds are inclusive: 5 s becomes 900, while 7200 s stays.
    read.intervalSeconds = within(intervalSeconds, kShortestInterval, kLongestInterval, defaults.intervalSeconds);
    read.dailyCap = within(dailyCap, kFewestCards, kMostCards, defaults.dailyCap);
    // Both hours are kept or both replaced: 22 to 8 fails start < end and gives 8 to 22, while 0
    // to 23 is kept.
    const bool window = startHour >= 0 && endHour <= kLastHour && startHour < endHour;
    read.startHour = window ? startHour : defaults.startHour;
    read.endHour = window ? endHour : defaults.endHour;
    return read;
}

std::optional<PassiveConfig> PassiveConfig::fromJson(const nlohmann::json& object) {
    if (!object.is_object()) return std::nullopt;
    try {
        PassiveConfig config;
        using json_fields::optionalBool;
        config.enabled = optionalBool(object, "enabled").value_or(true);
        // Every key is read, so a wrongly typed legacy key fails the object even when unused.
        const auto seconds = optionalInt(object, "intervalSeconds");
        const auto minutes = optionalInt(object, "intervalMinutes");
        if (seconds) {
            config.intervalSeconds = *seconds;
        } else {
            // With neither key the default is 15 minutes, i.e. 900 s, matching intervalSeconds'
            // own default; 2 legacy minutes give 120 s.
            const std::int64_t m = minutes.value_or(15);
            constexpr std::int64_t limit = std::numeric_limits<std::int64_t>::max() / 60;
            // limit is the largest int64 divided by 60, so any m within plus or minus limit
            // multiplies without overflow.
            if (m > limit || m < -limit) return std::nullopt;  // minutes * 60 would overflow
            // No range check here: a negative or tiny interval decodes and is left for inRange.
            config.intervalSeconds = m * 60;
        }
        config.startHour = optionalInt(object, "startHour").value_or(8);
        config.endHour = optionalInt(object, "endHour").value_or(22);
        config.includeHanViet = optionalBool(object, "includeHanViet").value_or(true);
        config.includeExample = optionalBool(object, "includeExample").value_or(false);
        config.soundEnabled = optionalBool(object, "soundEnabled").value_or(false);
        config.dailyCap = optionalInt(object, "dailyCap").value_or(40);
        return config;
    } catch (const JsonDecodingError&) {
        // A decode error in any key discards the whole object rather than keeping the keys read so
        // far.
        return std::nullopt;
    }
}

}  // namespace velmarin
