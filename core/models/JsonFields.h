#pragma once
// JsonFields: strict readers for JSON objects, in the manner of the platform's structured decoder,
// for the models' own files (nlohmann::json) and the study server's records (nlohmann::ordered_json).
// A required key must be present with a non-null value of its own JSON type; an optional key may be
// missing or null; no conversion between JSON types is made (a Boolean is not a number, a number is
// not text); an integer must be whole (2.0 reads as 2, 1.5 fails) and fit 64 bits. Unknown keys are
// ignored. Reading a key of a value that is not an object fails.
// Failures throw JsonDecodingError, which carries what went wrong and where ("[3].levels"). Its what()
// words it for the models' coders (JsonCoder, the native core); the server client words the same
// failure in its own texts (wire::problemText).
// The readers are templates over the JSON type, instantiated in JsonFields.cpp for nlohmann::json and
// nlohmann::ordered_json only.
// Thread safety: pure functions.

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace velmarin {

class JsonDecodingError : public std::runtime_error {
public:
    enum class Kind {
        missingKey,
        nullKey,
        wrongType,        // see expected()
        integerTooLarge,  // an unsigned integer past the signed 64-bit range
        notWholeInteger,  // a fraction, or a number outside 64 bits, where an integer is due
        other,            // worded by whoever threw it: detail()
    };
    // What a wrongType failure wanted.
    enum class Expected { none, object, number, integer, string, boolean, stringList, stringMap };

    struct Failure {
        Kind kind = Kind::other;
        Expected expected = Expected::none;
        std::string path;     // where, as the server client names it: "items[2].gloss_i18n.en"; may be empty
        std::string subject;  // the same place as the models' messages name it: "\"gloss_i18n\".en"
        std::string found;    // the JSON type met, for wrongType
        std::string detail;   // the words of an `other` failure
    };

    explicit JsonDecodingError(Failure failure);
    // A failure worded by whoever finds it, with no place / at `path` ("path: detail").
    explicit JsonDecodingError(const std::string& message);
    JsonDecodingError(std::string path, std::string detail);

    Kind kind() const { return failure_.kind; }
    Expected expected() const { return failure_.expected; }
    const std::string& path() const { return failure_.path; }
    const std::string& detail() const { return failure_.detail; }
    // Adds an outer step ("items", "[2]") in front of the place.
    JsonDecodingError within(const std::string& step) const;

private:
    Failure failure_;
};

namespace json_fields {

// How an integer reader takes a number written with a point (a JSON float).
enum class PointNumbers {
    whole,      // the coders' rule: 2.0 reads as 2, 1.5 fails
    refused,    // only numbers written as integers: 2.0 fails too (settings only this program writes)
    truncated,  // the whole part: 6.9 reads as 6; beyond 64 bits still fails
};

// The value itself; `what` names it in the error.
template <class Json> double asDouble(const Json& value, const std::string& what);
template <class Json>
std::int64_t asInt64(const Json& value, const std::string& what, PointNumbers points = PointNumbers::whole);
template <class Json> std::string asString(const Json& value, const std::string& what);
template <class Json> bool asBool(const Json& value, const std::string& what);
// The value, which must be a JSON object.
template <class Json> const Json& requireObject(const Json& value);

// A member of `object`, which must be a JSON object.
template <class Json> const Json& require(const Json& object, const char* key);
// The member, or nothing when it is missing or null.
template <class Json> const Json* optional(const Json& object, const char* key);

template <class Json> double requireDouble(const Json& object, const char* key);
template <class Json> std::int64_t requireInt64(const Json& object, const char* key);
template <class Json> std::string requireString(const Json& object, const char* key);
template <class Json> bool requireBool(const Json& object, const char* key);
template <class Json> std::vector<std::string> requireStringList(const Json& object, const char* key);
template <class Json> std::map<std::string, std::string> requireStringMap(const Json& object, const char* key);

template <class Json> std::optional<double> optionalDouble(const Json& object, const char* key);
template <class Json>
std::optional<std::int64_t> optionalInt64(const Json& object, const char* key, PointNumbers points = PointNumbers::whole);
template <class Json> std::optional<std::string> optionalString(const Json& object, const char* key);
template <class Json> std::optional<bool> optionalBool(const Json& object, const char* key);
template <class Json>
std::optional<std::vector<std::string>> optionalStringList(const Json& object, const char* key);
template <class Json>
std::optional<std::map<std::string, std::string>> optionalStringMap(const Json& object, const char* key);

}  // namespace json_fields
}  // namespace velmarin
