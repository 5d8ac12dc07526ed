#pragma once
// WireCoding: strict reading and writing of the study server's JSON records.
// Reading fills nothing in: a required key must be present, non-null and of its own JSON type; an
// optional key may be missing or null (absent) but a present value of another type fails; unknown
// keys are ignored; no conversion between JSON types (a string "1" is not a number, 1 is not true).
// An integer accepts only a JSON number with no fractional part inside the 64-bit signed range.
// A failure throws wire::DecodeError naming where it happened ("[3].levels"); the client catches it
// at its decoding step and answers APIError::decoding. Writing leaves absent optionals out.
// Thread safety: pure functions.

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "runtime/Clock.h"
#include "system/DateCoding.h"

namespace velmarin {

// Objects keep their keys in insertion order, so records are written in their declared key order.
using Json = nlohmann::ordered_json;
using GlossMap = std::map<std::string, std::string>;

namespace wire {

class DecodeError : public std::runtime_error {
public:
    DecodeError(std::string path, std::string problem);
    const std::string& path() const { return path_; }
    const std::string& problem() const { return problem_; }
    // Adds an outer step ("items", "[2]") in front of the path.
    DecodeError within(const std::string& step) const;

private:
    std::string path_;
    std::string problem_;
};

// The value must be a JSON object; throws otherwise.
const Json& requireObject(const Json& value);

std::string requireString(const Json& object, const char* key);
std::optional<std::string> optionalString(const Json& object, const char* key);
std::int64_t requireInt(const Json& object, const char* key);
std::optional<std::int64_t> optionalInt(const Json& object, const char* key);
double requireDouble(const Json& object, const char* key);
bool requireBool(const Json& object, const char* key);
std::optional<bool> optionalBool(const Json& object, const char* key);
std::vector<std::string> requireStrings(const Json& object, const char* key);
std::optional<std::vector<std::string>> optionalStrings(const Json& object, const char* key);
std::optional<GlossMap> optionalGlossMap(const Json& object, const char* key);

// A JSON value as an integer under the rules above (used for bare values and ranged ids).
std::int64_t asInt(const Json& value, const std::string& where);

// Dates as the sync coders read them: an ISO 8601 internet date-time string with or without
// fractional seconds; anything else fails with "invalid RFC3339 date: <text>".
runtime::WallTime requireIsoDate(const Json& object, const char* key);
std::optional<runtime::WallTime> optionalIsoDate(const Json& object, const char* key);
// As the sync encoder writes: milliseconds and "Z" (2024-03-05T07:08:09.123Z).
std::string isoDateText(runtime::WallTime time);

// A list of records: `read` is applied to every element; a failing element fails the whole list.
template <class T, class Read>
std::vector<T> readList(const Json& value, Read read) {
    if (!value.is_array()) throw DecodeError("", "cần một mảng JSON");
    std::vector<T> result;
    result.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        try {
            result.push_back(read(value[i]));
        } catch (const DecodeError& error) {
            throw error.within("[" + std::to_string(i) + "]");
        }
    }
    return result;
}

// A required nested record or list under `key`, with the key added to a failure's path.
template <class Read>
auto requireNested(const Json& object, const char* key, Read read) {
    auto found = object.find(key);
    if (found == object.end() || found->is_null()) throw DecodeError(key, "thiếu khóa bắt buộc");
    try {
        return read(*found);
    } catch (const DecodeError& error) {
        throw error.within(key);
    }
}

template <class Read>
auto optionalNested(const Json& object, const char* key, Read read) -> std::optional<decltype(read(object))> {
    auto found = object.find(key);
    if (found == object.end() || found->is_null()) return std::nullopt;
    try {
        return read(*found);
    } catch (const DecodeError& error) {
        throw error.within(key);
    }
}

// Writes `value` under `key` only when present.
template <class T>
void putOptional(Json& object, const char* key, const std::optional<T>& value) {
    if (value) object[key] = *value;
}

// Finds the first number in `value` that is not finite; JSON has no spelling for it, and a silent
// null would lose a stability or difficulty. Answers the path of the offending value.
std::optional<std::string> firstNonFiniteNumber(const Json& value);

}  // namespace wire
}  // namespace velmarin
