#pragma once
// WireRecords: the templates the study server's record coders share: lists and nested records read with
// the failure's path, lists and optional fields written. They work on the whole JSON type, so this
// header includes the library; the records' own headers include only WireCoding.h.
// Thread safety: pure functions.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "api/WireCoding.h"

namespace velmarin::wire {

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

}  // namespace velmarin::wire
