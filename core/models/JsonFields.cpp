#include "models/JsonFields.h"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

namespace velmarin::json_fields {

using nlohmann::json;

namespace {
[[noreturn]] void mismatch(const std::string& what, const char* expected, const json& value) {
    throw JsonDecodingError(what + ": expected " + expected + ", found " + value.type_name());
}
}  // namespace

double asDouble(const json& value, const std::string& what) {
    if (!value.is_number()) mismatch(what, "a number", value);
    return value.get<double>();
}

std::int64_t asInt64(const json& value, const std::string& what) {
    if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
    if (value.is_number_unsigned()) {
        auto unsignedValue = value.get<std::uint64_t>();
        if (unsignedValue > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            throw JsonDecodingError(what + ": number does not fit a 64-bit integer");
        return static_cast<std::int64_t>(unsignedValue);
    }
    if (value.is_number_float()) {
        double number = value.get<double>();
        // 2^63 itself is out of range; every double below it converts exactly.
        if (std::trunc(number) != number || number < -9223372036854775808.0 || number >= 9223372036854775808.0)
            throw JsonDecodingError(what + ": number is not a whole 64-bit integer");
        return static_cast<std::int64_t>(number);
    }
    mismatch(what, "an integer", value);
}

std::string asString(const json& value, const std::string& what) {
    if (!value.is_string()) mismatch(what, "a string", value);
    return value.get<std::string>();
}

bool asBool(const json& value, const std::string& what) {
    if (!value.is_boolean()) mismatch(what, "a Boolean", value);
    return value.get<bool>();
}

const json& require(const json& object, const char* key) {
    if (!object.is_object()) mismatch(std::string("object holding \"") + key + "\"", "an object", object);
    auto found = object.find(key);
    if (found == object.end()) throw JsonDecodingError(std::string("key \"") + key + "\" is missing");
    if (found->is_null()) throw JsonDecodingError(std::string("key \"") + key + "\" is null");
    return *found;
}

const json* optional(const json& object, const char* key) {
    if (!object.is_object()) mismatch(std::string("object holding \"") + key + "\"", "an object", object);
    auto found = object.find(key);
    if (found == object.end() || found->is_null()) return nullptr;
    return &*found;
}

static std::string named(const char* key) { return std::string("\"") + key + "\""; }

double requireDouble(const json& object, const char* key) { return asDouble(require(object, key), named(key)); }
std::int64_t requireInt64(const json& object, const char* key) { return asInt64(require(object, key), named(key)); }
std::string requireString(const json& object, const char* key) { return asString(require(object, key), named(key)); }
bool requireBool(const json& object, const char* key) { return asBool(require(object, key), named(key)); }

std::map<std::string, std::string> requireStringMap(const json& object, const char* key) {
    const json& value = require(object, key);
    if (!value.is_object()) mismatch(named(key), "an object", value);
    std::map<std::string, std::string> result;
    for (const auto& [entryKey, entry] : value.items())
        result.emplace(entryKey, asString(entry, named(key) + "." + entryKey));
    return result;
}

std::optional<double> optionalDouble(const json& object, const char* key) {
    if (const json* value = optional(object, key)) return asDouble(*value, named(key));
    return std::nullopt;
}

std::optional<std::int64_t> optionalInt64(const json& object, const char* key) {
    if (const json* value = optional(object, key)) return asInt64(*value, named(key));
    return std::nullopt;
}

std::optional<std::string> optionalString(const json& object, const char* key) {
    if (const json* value = optional(object, key)) return asString(*value, named(key));
    return std::nullopt;
}

std::optional<std::vector<std::string>> optionalStringList(const json& object, const char* key) {
    const json* value = optional(object, key);
    if (!value) return std::nullopt;
    if (!value->is_array()) mismatch(named(key), "an array", *value);
    std::vector<std::string> result;
    result.reserve(value->size());
    for (std::size_t i = 0; i < value->size(); ++i)
        result.push_back(asString((*value)[i], named(key) + "[" + std::to_string(i) + "]"));
    return result;
}

}  // namespace velmarin::json_fields
