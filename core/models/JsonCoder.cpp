#include "models/JsonCoder.h"

#include <cmath>

#include "system/DateCoding.h"

namespace velmarin {

namespace {
thread_local DateStrategy tCurrentStrategy = DateStrategy::secondsSince2001;
}

DateStrategy currentDateStrategy() { return tCurrentStrategy; }

ScopedDateStrategy::ScopedDateStrategy(DateStrategy strategy) : previous_(tCurrentStrategy) {
    tCurrentStrategy = strategy;
}

ScopedDateStrategy::~ScopedDateStrategy() { tCurrentStrategy = previous_; }

nlohmann::json encodeDate(runtime::WallTime time) {
    switch (tCurrentStrategy) {
    case DateStrategy::secondsSince2001: return platform::secondsSince2001(time);
    case DateStrategy::secondsSince1970: return platform::secondsSince1970(time);
    }
    return nullptr;
}

runtime::WallTime decodeDate(const nlohmann::json& value, const std::string& what) {
    std::optional<runtime::WallTime> date;
    switch (tCurrentStrategy) {
    case DateStrategy::secondsSince2001:
        date = platform::checkedFromSecondsSince2001(json_fields::asDouble(value, what));
        break;
    case DateStrategy::secondsSince1970:
        date = platform::checkedFromSecondsSince1970(json_fields::asDouble(value, what));
        break;
    }
    if (!date) throw JsonDecodingError(what + ": a date outside the years 1678 to 2261");
    return *date;
}

runtime::WallTime requireDate(const nlohmann::json& object, const char* key) {
    return decodeDate(json_fields::require(object, key), std::string("\"") + key + "\"");
}

std::optional<runtime::WallTime> optionalDate(const nlohmann::json& object, const char* key) {
    if (const nlohmann::json* value = json_fields::optional(object, key))
        return decodeDate(*value, std::string("\"") + key + "\"");
    return std::nullopt;
}

std::optional<std::string> firstNonFiniteNumber(const nlohmann::ordered_json& value) {
    if (value.is_number_float()) {
        if (!std::isfinite(value.get<double>())) return std::string();
        return std::nullopt;
    }
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it)
            if (auto inner = firstNonFiniteNumber(it.value()))
                return it.key() + (inner->empty() || inner->front() == '[' ? "" : ".") + *inner;
    } else if (value.is_array()) {
        for (std::size_t i = 0; i < value.size(); ++i)
            if (auto inner = firstNonFiniteNumber(value[i]))
                return "[" + std::to_string(i) + "]" + (inner->empty() || inner->front() == '[' ? "" : ".") + *inner;
    }
    return std::nullopt;
}

const JsonCoder& JsonCoder::review() {
    static const JsonCoder coder(DateStrategy::secondsSince1970);
    return coder;
}

const JsonCoder& JsonCoder::standard() {
    static const JsonCoder coder(DateStrategy::secondsSince2001);
    return coder;
}

}  // namespace velmarin
