#include "api/WireCoding.h"

namespace velmarin::wire {

std::string problemText(const DecodeError& error) {
    using Kind = DecodeError::Kind;
    using Expected = DecodeError::Expected;
    switch (error.kind()) {
    case Kind::missingKey:
    case Kind::nullKey: return "thiếu khóa bắt buộc";
    case Kind::integerTooLarge: return "số nguyên vượt phạm vi";
    case Kind::notWholeInteger: return "cần một số nguyên";
    case Kind::other: return error.detail();
    case Kind::wrongType: break;
    }
    switch (error.expected()) {
    case Expected::object: return "cần một đối tượng JSON";
    case Expected::number: return "cần một số";
    case Expected::integer: return "cần một số nguyên";
    case Expected::string: return "cần một chuỗi";
    case Expected::boolean: return "cần true hoặc false";
    case Expected::stringList: return "cần một mảng chuỗi";
    case Expected::stringMap: return "cần một đối tượng chuỗi";
    case Expected::none: break;
    }
    return error.detail();
}

std::string describe(const DecodeError& error) {
    return error.path().empty() ? problemText(error) : error.path() + ": " + problemText(error);
}

namespace {

runtime::WallTime dateValue(const Json& value, const char* key) {
    std::string text = json_fields::asString(value, key);
    auto parsed = platform::parseIso8601Any(text);
    if (!parsed) throw DecodeError(key, "invalid RFC3339 date: " + text);
    return *parsed;
}

}  // namespace

runtime::WallTime requireIsoDate(const Json& object, const char* key) {
    return dateValue(json_fields::require(object, key), key);
}

std::optional<runtime::WallTime> optionalIsoDate(const Json& object, const char* key) {
    const Json* value = json_fields::optional(object, key);
    if (!value) return std::nullopt;
    return dateValue(*value, key);
}

std::string isoDateText(runtime::WallTime time) {
    return platform::formatIso8601(time, platform::Fraction::withMilliseconds);
}

}  // namespace velmarin::wire
