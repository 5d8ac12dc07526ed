#pragma once
// JsonFields: strict readers for JSON objects, in the manner of the platform's structured decoder.
// A required key must be present with a non-null value of its own JSON type; an optional key may be
// missing or null; no conversion between JSON types is made (a Boolean is not a number, a number is
// not text); an integer must be whole (2.0 reads as 2, 1.5 fails) and fit 64 bits.
// Failures throw JsonDecodingError, caught by the coder that decodes the whole value (JsonCoder).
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
    using std::runtime_error::runtime_error;
};

namespace json_fields {

// The value itself; `what` names it in the error.
double asDouble(const nlohmann::json& value, const std::string& what);
std::int64_t asInt64(const nlohmann::json& value, const std::string& what);
std::string asString(const nlohmann::json& value, const std::string& what);
bool asBool(const nlohmann::json& value, const std::string& what);

// A member of `object`, which must be a JSON object.
const nlohmann::json& require(const nlohmann::json& object, const char* key);
// The member, or nothing when it is missing or null.
const nlohmann::json* optional(const nlohmann::json& object, const char* key);

double requireDouble(const nlohmann::json& object, const char* key);
std::int64_t requireInt64(const nlohmann::json& object, const char* key);
std::string requireString(const nlohmann::json& object, const char* key);
bool requireBool(const nlohmann::json& object, const char* key);
std::map<std::string, std::string> requireStringMap(const nlohmann::json& object, const char* key);

std::optional<double> optionalDouble(const nlohmann::json& object, const char* key);
std::optional<std::int64_t> optionalInt64(const nlohmann::json& object, const char* key);
std::optional<std::string> optionalString(const nlohmann::json& object, const char* key);
std::optional<std::vector<std::string>> optionalStringList(const nlohmann::json& object, const char* key);

}  // namespace json_fields
}  // namespace velmarin
