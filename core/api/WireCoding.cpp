#include "api/WireCoding.h"

#include <cmath>
#include <limits>

namespace velmarin::wire {

DecodeError::DecodeError(std::string path, std::string problem)
    : std::runtime_error(path.empty() ? problem : path + ": " + problem),
      path_(std::move(path)),
      problem_(std::move(problem)) {}

DecodeError DecodeError::within(const std::string& step) const {
    std::string joined = step;
    if (!path_.empty()) joined += (path_.front() == '[' ? "" : ".") + path_;
    return DecodeError(joined, problem_);
}

namespace {

const Json* present(const Json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end() || found->is_null()) return nullptr;
    return &*found;
}

const Json& required(const Json& object, const char* key) {
    const Json* value = present(object, key);
    if (!value) throw DecodeError(key, "thiếu khóa bắt buộc");
    return *value;
}

std::string stringValue(const Json& value, const std::string& where) {
    if (!value.is_string()) throw DecodeError(where, "cần một chuỗi");
    return value.get<std::string>();
}

bool boolValue(const Json& value, const std::string& where) {
    if (!value.is_boolean()) throw DecodeError(where, "cần true hoặc false");
    return value.get<bool>();
}

std::vector<std::string> stringsValue(const Json& value, const std::string& where) {
    if (!value.is_array()) throw DecodeError(where, "cần một mảng chuỗi");
    std::vector<std::string> result;
    result.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i)
        result.push_back(stringValue(value[i], where + "[" + std::to_string(i) + "]"));
    return result;
}

runtime::WallTime dateValue(const Json& value, const std::string& where) {
    std::string text = stringValue(value, where);
    auto parsed = platform::parseIso8601Any(text);
    if (!parsed) throw DecodeError(where, "invalid RFC3339 date: " + text);
    return *parsed;
}

}  // namespace

const Json& requireObject(const Json& value) {
    if (!value.is_object()) throw DecodeError("", "cần một đối tượng JSON");
    return value;
}

std::int64_t asInt(const Json& value, const std::string& where) {
    if (value.is_number_integer()) {
        if (value.is_number_unsigned() &&
            value.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            throw DecodeError(where, "số nguyên vượt phạm vi");
        return value.get<std::int64_t>();
    }
    if (value.is_number_float()) {
        // 3.0 is accepted as 3; 3.5 and values past the 64-bit range are not integers.
        double d = value.get<double>();
        if (std::isfinite(d) && d == std::trunc(d) && d >= -9.2233720368547758e18 && d < 9.2233720368547758e18)
            return static_cast<std::int64_t>(d);
        throw DecodeError(where, "cần một số nguyên");
    }
    throw DecodeError(where, "cần một số nguyên");
}

std::string requireString(const Json& object, const char* key) { return stringValue(required(object, key), key); }

std::optional<std::string> optionalString(const Json& object, const char* key) {
    const Json* value = present(object, key);
    if (!value) return std::nullopt;
    return stringValue(*value, key);
}

std::int64_t requireInt(const Json& object, const char* key) { return asInt(required(object, key), key); }

std::optional<std::int64_t> optionalInt(const Json& object, const char* key) {
    const Json* value = present(object, key);
    if (!value) return std::nullopt;
    return asInt(*value, key);
}

double requireDouble(const Json& object, const char* key) {
    const Json& value = required(object, key);
    if (!value.is_number()) throw DecodeError(key, "cần một số");
    return value.get<double>();
}

bool requireBool(const Json& object, const char* key) { return boolValue(required(object, key), key); }

std::optional<bool> optionalBool(const Json& object, const char* key) {
    const Json* value = present(object, key);
    if (!value) return std::nullopt;
    return boolValue(*value, key);
}

std::vector<std::string> requireStrings(const Json& object, const char* key) {
    return stringsValue(required(object, key), key);
}

std::optional<std::vector<std::string>> optionalStrings(const Json& object, const char* key) {
    const Json* value = present(object, key);
    if (!value) return std::nullopt;
    return stringsValue(*value, key);
}

std::optional<GlossMap> optionalGlossMap(const Json& object, const char* key) {
    const Json* value = present(object, key);
    if (!value) return std::nullopt;
    if (!value->is_object()) throw DecodeError(key, "cần một đối tượng chuỗi");
    GlossMap result;
    for (auto it = value->begin(); it != value->end(); ++it)
        result[it.key()] = stringValue(it.value(), std::string(key) + "." + it.key());
    return result;
}

runtime::WallTime requireIsoDate(const Json& object, const char* key) { return dateValue(required(object, key), key); }

std::optional<runtime::WallTime> optionalIsoDate(const Json& object, const char* key) {
    const Json* value = present(object, key);
    if (!value) return std::nullopt;
    return dateValue(*value, key);
}

std::string isoDateText(runtime::WallTime time) {
    return platform::formatIso8601(time, platform::Fraction::withMilliseconds);
}

std::optional<std::string> firstNonFiniteNumber(const Json& value) {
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

}  // namespace velmarin::wire
