#pragma once
// WireCoding: strict reading and writing of the study server's JSON records.
// Reading fills nothing in: fields are read with the strict readers of models/JsonFields (a required
// key present, non-null and of its own JSON type; an optional key missing, null or of its type; no
// conversion between JSON types; integers whole and inside the 64-bit signed range). What is the
// server's own lives here: its dates, lists and nested records that add their step to a failure's
// path, and the texts of a failure.
// A failure throws wire::DecodeError naming where it happened ("[3].levels"); the client catches it
// at its decoding step and answers APIError::decoding with describe(). Writing leaves absent
// optionals out.
// Thread safety: pure functions.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "models/JsonFields.h"
#include "runtime/Clock.h"
#include "system/DateCoding.h"

namespace velmarin {

// Objects keep their keys in insertion order, so records are written in their declared key order.
using Json = nlohmann::ordered_json;
using GlossMap = std::map<std::string, std::string>;

namespace wire {

// The readers' failure, with its path; the server client words it in its own texts.
using DecodeError = JsonDecodingError;

// The failure in the client's words: "cần một chuỗi", or what the thrower said.
std::string problemText(const DecodeError& error);
// "path: problem", or the problem alone where there is no path.
std::string describe(const DecodeError& error);

// Dates as the sync coders read them: an ISO 8601 internet date-time string with or without
// fractional seconds; anything else fails with "invalid RFC3339 date: <text>".
runtime::WallTime requireIsoDate(const Json& object, const char* key);
std::optional<runtime::WallTime> optionalIsoDate(const Json& object, const char* key);
// As the sync encoder writes: milliseconds and "Z" (2024-03-05T07:08:09.123Z).
std::string isoDateText(runtime::WallTime time);

// A list of records written in order, each with its own toJson().
template <class T>
Json writeAll(const std::vector<T>& items) {
    Json list = Json::array();
    for (const T& item : items) list.push_back(item.toJson());
    return list;
}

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
    const Json& value = json_fields::require(object, key);
    try {
        return read(value);
    } catch (const DecodeError& error) {
        throw error.within(key);
    }
}

template <class Read>
auto optionalNested(const Json& object, const char* key, Read read) -> std::optional<decltype(read(object))> {
    const Json* value = json_fields::optional(object, key);
    if (!value) return std::nullopt;
    try {
        return read(*value);
    } catch (const DecodeError& error) {
        throw error.within(key);
    }
}

// Writes `value` under `key` only when present.
template <class T>
void putOptional(Json& object, const char* key, const std::optional<T>& value) {
    if (value) object[key] = *value;
}

}  // namespace wire
}  // namespace velmarin
