/*
 * Converts ExamResult to and from JSON. A single write template fills both ordered and plain
 * nlohmann objects with the same keys. from_json reads the keys back through the json_fields
 * helpers, which require every field except taskFilter.
 */
#include "stores/ExamResult.h"

#include <nlohmann/json.hpp>

#include "models/JsonCoder.h"

namespace velmarin {

namespace {
template <class Json>
void write(Json& json, const ExamResult& result) {
    // Starting from an empty object means a reused json value keeps none of its earlier keys.
    json = Json::object();
    json["id"] = result.id;
    json["level"] = result.level;
    // An absent filter leaves the key out instead of writing null.
    if (result.taskFilter) json["taskFilter"] = *result.taskFilter;
    json["correct"] = result.correct;
    json["total"] = result.total;
    json["seconds"] = result.seconds;
    json["perTask"] = result.perTask;
    // finishedAt goes through encodeDate, and requireDate reads it back.
    json["finishedAt"] = encodeDate(result.finishedAt);
}
}  // namespace

void to_json(nlohmann::ordered_json& json, const ExamResult& result) { write(json, result); }
void to_json(nlohmann::json& json, const ExamResult& result) { write(json, result); }

void from_json(const nlohmann::json& json, ExamResult& result) {
    using namespace json_fields;
    result.id = requireString(json, "id");
    result.level = requireString(json, "level");
    result.taskFilter = optionalString(json, "taskFilter");
    result.correct = requireInt64(json, "correct");
    result.total = requireInt64(json, "total");
    result.seconds = requireInt64(json, "seconds");
    result.perTask = requireStringMap(json, "perTask");
    result.finishedAt = requireDate(json, "finishedAt");
}

}  // namespace velmarin
