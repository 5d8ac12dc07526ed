/*
 * Implements the strict JSON readers and the error they throw. Each reader checks the JSON type
 * first and throws a JsonDecodingError whose Failure names the kind, the wanted and found types,
 * and the place. The place travels as a Where, once as an unquoted path and once as a quoted
 * subject. It grows by member and element steps as string lists and maps are walked. The English
 * message is built from the Failure when the error is constructed, and within() rebuilds it with
 * an outer step in front. The templates are instantiated at the end for nlohmann::json and
 * nlohmann::ordered_json.
 */
#include "models/JsonFields.h"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

namespace velmarin {

namespace {

using Kind = JsonDecodingError::Kind;
using ExpectedKind = JsonDecodingError::Expected;

// stringList reads as "an array" and stringMap as "an object": the message names the container
// type that was wanted, while a bad element is reported at its own place as "a string".
const char* englishName(ExpectedKind expected) {
    switch (expected) {
    case ExpectedKind::object: return "an object";
    case ExpectedKind::number: return "a number";
    case ExpectedKind::integer: return "an integer";
    case ExpectedKind::string: return "a string";
    case ExpectedKind::boolean: return "a Boolean";
    case ExpectedKind::stringList: return "an array";
    case ExpectedKind::stringMap: return "an object";
    case ExpectedKind::none: break;
    }
    return "a value";
}

// missingKey and nullKey name the key with no colon prefix; the other kinds put the subject first
// when there is one. Example: subject "\"stability\"", wrongType, number expected, found "string"
// gives "\"stability\": expected a number, found string".
std::string englishMessage(const JsonDecodingError::Failure& failure) {
    const std::string at = failure.subject.empty() ? "" : failure.subject + ": ";
    switch (failure.kind) {
    case Kind::missingKey: return "key " + failure.subject + " is missing";
    case Kind::nullKey: return "key " + failure.subject + " is null";
    case Kind::wrongType: return at + "expected " + englishName(failure.expected) + ", found " + failure.found;
    case Kind::integerTooLarge: return at + "number does not fit a 64-bit integer";
    case Kind::notWholeInteger: return at + "number is not a whole 64-bit integer";
    case Kind::other: break;
    }
    return at + failure.detail;
}

// A dot is added unless the inner path starts with an index. joined("items", "[2].levels") gives
// "items[2].levels", joined("items", "en") gives "items.en", and an empty inner path gives the
// step alone.
std::string joined(const std::string& step, const std::string& path) {
    if (path.empty()) return step;
    return step + (path.front() == '[' ? "" : ".") + path;
}

}  // namespace

JsonDecodingError::JsonDecodingError(Failure failure)
    : std::runtime_error(englishMessage(failure)), failure_(std::move(failure)) {}

// The message becomes the detail with no place, so what() is exactly the message.
JsonDecodingError::JsonDecodingError(const std::string& message)
    : JsonDecodingError(Failure{Kind::other, ExpectedKind::none, "", "", "", message}) {}

// Path and subject get the same text, so what() reads "path: detail", or just the detail when path
// is empty.
JsonDecodingError::JsonDecodingError(std::string path, std::string detail)
    : JsonDecodingError(Failure{Kind::other, ExpectedKind::none, path, path, "", std::move(detail)}) {}

// Works on a copy, so this error is unchanged; both names get the step, and the new message is
// rebuilt from the joined subject.
JsonDecodingError JsonDecodingError::within(const std::string& step) const {
    Failure outer = failure_;
    outer.path = joined(step, failure_.path);
    outer.subject = joined(step, failure_.subject);
    return JsonDecodingError(std::move(outer));
}

namespace json_fields {

namespace {

// A place named twice: as the server client says it and as the models' messages say it.
struct Where {
    // The unquoted form, as in "gloss_i18n.en".
    std::string path;
    // The same place with the key in quotes, as in "\"gloss_i18n\".en".
    std::string subject;

    // Both names grow by the same step. Example: named("gloss_i18n").member("en") gives path
    // "gloss_i18n.en" and subject "\"gloss_i18n\".en".
    Where member(const std::string& key) const { return {path + "." + key, subject + "." + key}; }
    Where element(std::size_t index) const {
        const std::string step = "[" + std::to_string(index) + "]";
        return {path + step, subject + step};
    }
};

// plain uses the caller's text unchanged for both names; named quotes the key only in the subject.
Where plain(const std::string& what) { return {what, what}; }
Where named(const char* key) { return {key, std::string("\"") + key + "\""}; }

// Marked noreturn so that each reader can call it at the end of a branch that has no value to
// return.
[[noreturn]] void fail(Kind kind, const Where& where) {
    throw JsonDecodingError({kind, ExpectedKind::none, where.path, where.subject, "", ""});
}

template <class Json>
[[noreturn]] void mismatch(const Where& where, ExpectedKind expected, const Json& value) {
    throw JsonDecodingError({Kind::wrongType, expected, where.path, where.subject, value.type_name(), ""});
}

template <class Json>
double doubleAt(const Json& value, const Where& where) {
    // Any JSON number, integer or float, reads as a double; a Boolean, string or null fails.
    if (!value.is_number()) mismatch(where, ExpectedKind::number, value);
    return value.template get<double>();
}

template <class Json>
std::int64_t int64At(const Json& value, const Where& where, PointNumbers points = PointNumbers::whole) {
    // The library stores parsed non-negative integers as unsigned, so most positive values take
    // the next branch, not this one.
    if (value.is_number_integer() && !value.is_number_unsigned()) return value.template get<std::int64_t>();
    // An unsigned value above INT64_MAX, such as 9223372036854775808, fails as integerTooLarge
    // instead of wrapping to a negative number.
    if (value.is_number_unsigned()) {
        auto unsignedValue = value.template get<std::uint64_t>();
        if (unsignedValue > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            fail(Kind::integerTooLarge, where);
        return static_cast<std::int64_t>(unsignedValue);
    }
    // Under truncated the fraction is dropped first (6.9 becomes 6.0), so the value passes the
    // wholeness test that rejects 1.5 under whole.
    if (value.is_number_float()) {
        if (points == PointNumbers::refused) mismatch(where, ExpectedKind::integer, value);
        double number = value.template get<double>();
        if (points == PointNumbers::truncated) number = std::trunc(number);
        // 2^63 itself is out of range; every double below it converts exactly.
        if (std::trunc(number) != number || number < -9223372036854775808.0 || number >= 9223372036854775808.0)
            fail(Kind::notWholeInteger, where);
        return static_cast<std::int64_t>(number);
    }
    // Reached for strings, Booleans, null, arrays and objects; mismatch throws, so no return
    // follows.
    mismatch(where, ExpectedKind::integer, value);
}

template <class Json>
std::string stringAt(const Json& value, const Where& where) {
    if (!value.is_string()) mismatch(where, ExpectedKind::string, value);
    return value.template get<std::string>();
}

template <class Json>
bool boolAt(const Json& value, const Where& where) {
    if (!value.is_boolean()) mismatch(where, ExpectedKind::boolean, value);
    return value.template get<bool>();
}

template <class Json>
std::vector<std::string> stringListAt(const Json& value, const Where& where) {
    // Each element is read as a string at its own place, so a failure names, for example,
    // "\"tags\"[3]".
    if (!value.is_array()) mismatch(where, ExpectedKind::stringList, value);
    std::vector<std::string> result;
    result.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) result.push_back(stringAt(value[i], where.element(i)));
    return result;
}

template <class Json>
std::map<std::string, std::string> stringMapAt(const Json& value, const Where& where) {
    if (!value.is_object()) mismatch(where, ExpectedKind::stringMap, value);
    std::map<std::string, std::string> result;
    // The result is a std::map, so it comes back in key order, not in the document's order.
    for (auto it = value.begin(); it != value.end(); ++it)
        result.emplace(it.key(), stringAt(it.value(), where.member(it.key())));
    return result;
}

template <class Json>
typename Json::const_iterator member(const Json& object, const char* key) {
    // A non-object fails before the lookup, with an empty path and a subject naming the key that
    // was sought, since the object itself has no name here.
    if (!object.is_object()) mismatch({"", std::string("object holding \"") + key + "\""}, ExpectedKind::object, object);
    return object.find(key);
}

// `read` applied to the member when it is there and not null.
template <class Json, class Read>
auto optionalWith(const Json& object, const char* key, Read read) -> std::optional<decltype(read(object, Where{}))> {
    if (const Json* value = optional(object, key)) return read(*value, named(key));
    return std::nullopt;
}

}  // namespace

// The as* readers take a bare value, and `what` serves as both path and subject.
template <class Json>
double asDouble(const Json& value, const std::string& what) {
    return doubleAt(value, plain(what));
}

template <class Json>
std::int64_t asInt64(const Json& value, const std::string& what, PointNumbers points) {
    return int64At(value, plain(what), points);
}

template <class Json>
std::string asString(const Json& value, const std::string& what) {
    return stringAt(value, plain(what));
}

template <class Json>
bool asBool(const Json& value, const std::string& what) {
    return boolAt(value, plain(what));
}

template <class Json>
const Json& requireObject(const Json& value) {
    // The failure has an empty place because the value has no key here.
    if (!value.is_object()) mismatch(Where{}, ExpectedKind::object, value);
    return value;
}

template <class Json>
const Json& require(const Json& object, const char* key) {
    auto found = member(object, key);
    // Missing and null are reported as different kinds, but both fail.
    if (found == object.end()) fail(Kind::missingKey, named(key));
    if (found->is_null()) fail(Kind::nullKey, named(key));
    return *found;
}

template <class Json>
const Json* optional(const Json& object, const char* key) {
    auto found = member(object, key);
    // Null counts as absent, so an optional key written as null reads as nothing.
    if (found == object.end() || found->is_null()) return nullptr;
    return &*found;
}

template <class Json>
double requireDouble(const Json& object, const char* key) {
    // The required readers fetch through require, so an absent key throws before any type check.
    return doubleAt(require(object, key), named(key));
}

template <class Json>
std::int64_t requireInt64(const Json& object, const char* key) {
    return int64At(require(object, key), named(key));
}

template <class Json>
std::string requireString(const Json& object, const char* key) {
    return stringAt(require(object, key), named(key));
}

template <class Json>
bool requireBool(const Json& object, const char* key) {
    return boolAt(require(object, key), named(key));
}

template <class Json>
std::vector<std::string> requireStringList(const Json& object, const char* key) {
    return stringListAt(require(object, key), named(key));
}

template <class Json>
std::map<std::string, std::string> requireStringMap(const Json& object, const char* key) {
    return stringMapAt(require(object, key), named(key));
}

template <class Json>
std::optional<double> optionalDouble(const Json& object, const char* key) {
    // The explicit instantiation doubleAt<Json> is needed so the template can be passed as a
    // function.
    return optionalWith(object, key, doubleAt<Json>);
}

template <class Json>
std::optional<std::int64_t> optionalInt64(const Json& object, const char* key, PointNumbers points) {
    // A lambda carries the caller's PointNumbers, which int64At needs but the two-argument read
    // signature has no room for.
    return optionalWith(object, key, [points](const Json& value, const Where& where) { return int64At(value, where, points); });
}

template <class Json>
std::optional<std::string> optionalString(const Json& object, const char* key) {
    return optionalWith(object, key, stringAt<Json>);
}

template <class Json>
std::optional<bool> optionalBool(const Json& object, const char* key) {
    return optionalWith(object, key, boolAt<Json>);
}

template <class Json>
std::optional<std::vector<std::string>> optionalStringList(const Json& object, const char* key) {
    return optionalWith(object, key, stringListAt<Json>);
}

template <class Json>
std::optional<std::map<std::string, std::string>> optionalStringMap(const Json& object, const char* key) {
    return optionalWith(object, key, stringMapAt<Json>);
}

// The two JSON types the readers serve: the models' files and the server's ordered records.
#define VELMARIN_JSON_FIELDS_FOR(Json)                                                                  \
    template double asDouble(const Json&, const std::string&);                                          \
    template std::int64_t asInt64(const Json&, const std::string&, PointNumbers);                       \
    template std::string asString(const Json&, const std::string&);                                     \
    template bool asBool(const Json&, const std::string&);                                              \
    template const Json& requireObject(const Json&);                                                    \
    template const Json& require(const Json&, const char*);                                             \
    template const Json* optional(const Json&, const char*);                                            \
    template double requireDouble(const Json&, const char*);                                            \
    template std::int64_t requireInt64(const Json&, const char*);                                       \
    template std::string requireString(const Json&, const char*);                                       \
    template bool requireBool(const Json&, const char*);                                                \
    template std::vector<std::string> requireStringList(const Json&, const char*);                      \
    template std::map<std::string, std::string> requireStringMap(const Json&, const char*);             \
    template std::optional<double> optionalDouble(const Json&, const char*);                            \
    template std::optional<std::int64_t> optionalInt64(const Json&, const char*, PointNumbers);         \
    template std::optional<std::string> optionalString(const Json&, const char*);                       \
    template std::optional<bool> optionalBool(const Json&, const char*);                                \
    template std::optional<std::vector<std::string>> optionalStringList(const Json&, const char*);      \
    template std::optional<std::map<std::string, std::string>> optionalStringMap(const Json&, const char*);

// Explicit instantiations for the two JSON types the header names. Since the definitions live only
// in this file, any other Json type has none to link against.
VELMARIN_JSON_FIELDS_FOR(nlohmann::json)
VELMARIN_JSON_FIELDS_FOR(nlohmann::ordered_json)
#undef VELMARIN_JSON_FIELDS_FOR

}  // namespace json_fields
}  // namespace velmarin
