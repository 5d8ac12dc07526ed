#include "ui/StrictBody.h"

#include <cmath>
#include <string>

#include "system/BoundedJson.h"

namespace velmarin::ui {

namespace {
bool hasType(const nlohmann::json& value, BodyField::Type type) {
    switch (type) {
        case BodyField::Type::string: return value.is_string();
        case BodyField::Type::boolean: return value.is_boolean();
        // A number the page can mean: JSON has no NaN, but a huge exponent reads as infinity.
        case BodyField::Type::number: return value.is_number() && std::isfinite(value.get<double>());
    }
    return false;
}
}  // namespace

Expected<nlohmann::json> readBody(std::string_view body, const BodyShape& shape) {
    if (shape.fields.empty()) {
        if (!body.empty()) return fail("body", "this route takes no body");
        return nlohmann::json();
    }
    if (body.size() > shape.maxBytes) return fail("body", "larger than " + std::to_string(shape.maxBytes) + " bytes");
    // Fields hold plain values: an object one level deep is all a route reads.
    auto parsed = platform::parseBounded<nlohmann::json>(body, 2);
    if (!parsed) return fail("body", "not JSON: " + parsed.error());
    if (!parsed->is_object()) return fail("body", "not a JSON object");
    for (const BodyField& field : shape.fields) {
        const auto found = parsed->find(field.name);
        if (found == parsed->end()) return fail("body", "\"" + std::string(field.name) + "\" is missing");
        if (!hasType(*found, field.type)) return fail("body", "\"" + std::string(field.name) + "\" is of the wrong type");
    }
    // Every field named was found once (JSON objects here keep one value a name): more means unknown ones.
    if (parsed->size() != shape.fields.size()) return fail("body", "it carries fields this route does not take");
    return *parsed;
}

}  // namespace velmarin::ui
