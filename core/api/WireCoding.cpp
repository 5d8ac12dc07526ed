/*
 * Implements the out-of-line parts of the wire readers and writers: the failure texts, and the
 * key-by-key Reader and Writer methods that a record's fields description calls in turn. Each
 * Reader method pulls one key from the held object through the strict json_fields readers, which
 * throw DecodeError on a bad value. Dates go through the platform ISO 8601 parser. Each Writer
 * method stores one key into its growing ordered object, so keys come out in the order the
 * description calls them. A Reader holds only a reference to its object, so that object must
 * outlive it.
 */
#include "api/WireCoding.h"

namespace velmarin::wire {

// The failure kind is checked first. Only wrongType goes on to the expected JSON type, and a case
// with no text of its own falls back to the thrower's detail.
std::string problemText(const DecodeError& error) {
    using Kind = DecodeError::Kind;
    using Expected = DecodeError::Expected;
    switch (error.kind()) {
    case Kind::missingKey:
    // A missing key and a null one get the same text, since a required key must be both present
    // and non-null.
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
    // For example, a path "[3].levels" on a wrong-type failure expecting a string gives
    // "[3].levels: " followed by that string's text.
    return error.path().empty() ? problemText(error) : error.path() + ": " + problemText(error);
}

Reader::Reader(const Json& object, std::optional<platform::Fraction> dates) : object_(object), dates_(dates) {
    // Rejects a non-object at construction, so every per-key read below can rely on having an
    // object.
    json_fields::requireObject(object);
}

void Reader::required(const char* key, std::int64_t& value) { value = json_fields::requireInt64(object_, key); }

void Reader::required(const char* key, std::uint32_t& value) {
    const std::int64_t number = json_fields::requireInt64(object_, key);
    // Read as signed 64-bit first, so -1 or 4294967296 is caught here rather than wrapping in the
    // cast below.
    if (number < 0 || number > 4294967295LL) throw DecodeError(key, "ngoài phạm vi số nguyên không dấu 32 bit");
    value = static_cast<std::uint32_t>(number);
}

void Reader::required(const char* key, double& value) { value = json_fields::requireDouble(object_, key); }
void Reader::required(const char* key, std::string& value) { value = json_fields::requireString(object_, key); }
void Reader::required(const char* key, bool& value) { value = json_fields::requireBool(object_, key); }

void Reader::required(const char* key, std::vector<std::string>& value) {
    value = json_fields::requireStringList(object_, key);
}

void Reader::required(const char* key, GlossMap& value) { value = json_fields::requireStringMap(object_, key); }

void Reader::optional(const char* key, std::optional<std::int64_t>& value) {
    value = json_fields::optionalInt64(object_, key);
}

void Reader::optional(const char* key, std::optional<std::string>& value) {
    value = json_fields::optionalString(object_, key);
}

void Reader::optional(const char* key, std::optional<bool>& value) { value = json_fields::optionalBool(object_, key); }

void Reader::optional(const char* key, std::optional<std::vector<std::string>>& value) {
    value = json_fields::optionalStringList(object_, key);
}

void Reader::optional(const char* key, std::optional<GlossMap>& value) {
    value = json_fields::optionalStringMap(object_, key);
}

void Reader::orEmpty(const char* key, std::vector<std::string>& value) {
    // A missing or null key becomes an empty list, but a present value that is not a list of texts
    // still throws.
    value = json_fields::optionalStringList(object_, key).value_or(std::vector<std::string>{});
}

runtime::WallTime Reader::dateAt(const Json& value, const char* key) const {
    std::string text = json_fields::asString(value, key);
    // With a Fraction given, only that one form parses; without one, any ISO 8601 form is
    // accepted.
    auto parsed = dates_ ? platform::parseIso8601(text, *dates_) : platform::parseIso8601Any(text);
    // The message carries the raw text, so the failure shows which date was bad.
    if (!parsed) throw DecodeError(key, "invalid RFC3339 date: " + text);
    return *parsed;
}

void Reader::date(const char* key, runtime::WallTime& value) { value = dateAt(json_fields::require(object_, key), key); }

void Reader::date(const char* key, std::optional<runtime::WallTime>& value) {
    const Json* found = json_fields::optional(object_, key);
    // A missing or null key gives absent, but a present value of the wrong form still fails in
    // dateAt.
    value = found ? std::optional(dateAt(*found, key)) : std::nullopt;
}

Writer::Writer(platform::Fraction dates) : dates_(dates) {}

void Writer::required(const char* key, std::int64_t value) { object_[key] = value; }
void Writer::required(const char* key, std::uint32_t value) { object_[key] = value; }
void Writer::required(const char* key, double value) { object_[key] = value; }
void Writer::required(const char* key, const std::string& value) { object_[key] = value; }
void Writer::required(const char* key, bool value) { object_[key] = value; }
void Writer::required(const char* key, const std::vector<std::string>& value) { object_[key] = value; }
void Writer::required(const char* key, const GlossMap& value) { object_[key] = value; }

// Stored as formatted text according to the writer's fraction setting.
void Writer::date(const char* key, runtime::WallTime value) { object_[key] = platform::formatIso8601(value, dates_); }

void Writer::date(const char* key, const std::optional<runtime::WallTime>& value) {
    // An absent date leaves the key out entirely instead of writing null.
    if (value) date(key, *value);
}

}  // namespace velmarin::wire
