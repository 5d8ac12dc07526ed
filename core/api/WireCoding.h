#pragma once
// WireCoding: strict reading and writing of the study server's JSON records.
// Reading fills nothing in: fields are read with the strict readers of models/JsonFields (a required
// key present, non-null and of its own JSON type; an optional key missing, null or of its type; no
// conversion between JSON types; integers whole and inside the 64-bit signed range). What is the
// server's own lives here: its dates, lists and nested records that add their step to a failure's
// path, the texts of a failure, and the one description per record that both directions walk
// (Reader, Writer).
// A failure throws wire::DecodeError naming where it happened ("[3].levels"); the client catches it
// at its decoding step and answers APIError::decoding with describe(). Writing leaves absent
// optionals out.
// Thread safety: pure functions; a Reader or Writer belongs to one call.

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

// A nested record is read by its own fromJson (with its own checks) and written by its own toJson;
// a list of records element by element.
template <class T>
struct Records {
    static T read(const Json& value) { return T::fromJson(value); }
    static Json write(const T& record) { return record.toJson(); }
};

template <class T>
struct Records<std::vector<T>> {
    static std::vector<T> read(const Json& value) { return readList<T>(value, Records<T>::read); }
    static Json write(const std::vector<T>& records) {
        Json list = Json::array();
        for (const T& record : records) list.push_back(record.toJson());
        return list;
    }
};

// Each record names its keys once, in a description both directions walk: a generic callable
// `fields(f, record)` that calls, key by key in the order they are written,
//   f.required(key, field)   present, non-null, of the field's own JSON type
//   f.optional(key, field)   a std::optional: missing or null reads as absent; absent is left out
//   f.orEmpty(key, list)     a list of texts that reads as empty when missing or null
//   f.date(key, field)       a date, or an optional one: ISO 8601 text (see Reader, Writer)
//   f.nested(key, field)     a record, a list of records, or an optional one of either
// Reader fills a record through it (`record` is T&), Writer builds the JSON (`record` is const T&).
class Reader {
public:
    // `object` must be a JSON object. Dates are read in either ISO 8601 form (with or without
    // fractional seconds, any zone offset), or, given `dates`, in that form only; a date of another
    // form fails with "invalid RFC3339 date: <text>".
    explicit Reader(const Json& object, std::optional<platform::Fraction> dates = std::nullopt);

    void required(const char* key, std::int64_t& value);
    // An unsigned 32-bit number: a negative one or one past 4294967295 fails.
    void required(const char* key, std::uint32_t& value);
    void required(const char* key, double& value);
    void required(const char* key, std::string& value);
    void required(const char* key, bool& value);
    void required(const char* key, std::vector<std::string>& value);
    void required(const char* key, GlossMap& value);

    void optional(const char* key, std::optional<std::int64_t>& value);
    void optional(const char* key, std::optional<std::string>& value);
    void optional(const char* key, std::optional<bool>& value);
    void optional(const char* key, std::optional<std::vector<std::string>>& value);
    void optional(const char* key, std::optional<GlossMap>& value);

    void orEmpty(const char* key, std::vector<std::string>& value);

    void date(const char* key, runtime::WallTime& value);
    void date(const char* key, std::optional<runtime::WallTime>& value);

    template <class T>
    void nested(const char* key, T& value) {
        value = requireNested(object_, key, Records<T>::read);
    }
    template <class T>
    void nested(const char* key, std::optional<T>& value) {
        value = optionalNested(object_, key, Records<T>::read);
    }

private:
    runtime::WallTime dateAt(const Json& value, const char* key) const;

    const Json& object_;
    std::optional<platform::Fraction> dates_;
};

class Writer {
public:
    // Dates are written in UTC with "Z", with milliseconds unless `dates` says otherwise
    // (2024-03-05T07:08:09.123Z).
    explicit Writer(platform::Fraction dates = platform::Fraction::withMilliseconds);

    void required(const char* key, std::int64_t value);
    void required(const char* key, std::uint32_t value);
    void required(const char* key, double value);
    void required(const char* key, const std::string& value);
    void required(const char* key, bool value);
    void required(const char* key, const std::vector<std::string>& value);
    void required(const char* key, const GlossMap& value);

    template <class T>
    void optional(const char* key, const std::optional<T>& value) {
        if (value) required(key, *value);
    }

    void orEmpty(const char* key, const std::vector<std::string>& value) { required(key, value); }

    void date(const char* key, runtime::WallTime value);
    void date(const char* key, const std::optional<runtime::WallTime>& value);

    template <class T>
    void nested(const char* key, const T& value) {
        object_[key] = Records<T>::write(value);
    }
    template <class T>
    void nested(const char* key, const std::optional<T>& value) {
        if (value) nested(key, *value);
    }

    // The object written so far; the writer is spent.
    Json take() { return std::move(object_); }

private:
    Json object_ = Json::object();
    platform::Fraction dates_;
};

// A record read through its description, and written through it.
template <class T, class Fields>
T readRecord(const Json& json, Fields fields, std::optional<platform::Fraction> dates = std::nullopt) {
    T record;
    Reader reader(json, dates);
    fields(reader, record);
    return record;
}

template <class T, class Fields>
Json writeRecord(const T& record, Fields fields, platform::Fraction dates = platform::Fraction::withMilliseconds) {
    Writer writer(dates);
    fields(writer, record);
    return writer.take();
}

// Writes `value` under `key` only when present.
template <class T>
void putOptional(Json& object, const char* key, const std::optional<T>& value) {
    if (value) object[key] = *value;
}

}  // namespace wire
}  // namespace velmarin
