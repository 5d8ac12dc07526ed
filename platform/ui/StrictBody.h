#pragma once
// StrictBody: reads a request's body as exactly what a route expects, so a route acts only on a body
// it understands. A JSON body must be one object of at most `maxBytes`, nested no deeper than its
// fields, with exactly the fields named (none missing, none more), each of its type; any other body is
// refused with the reason. A route that takes no body takes none (zero bytes).
// Thread safety: pure.

#include <cstddef>
#include <initializer_list>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "system/Error.h"

namespace velmarin::ui {

struct BodyField {
    enum class Type { string, boolean, number };
    std::string_view name;
    Type type;
};

// What a route takes: no body, or a JSON object of exactly these fields.
struct BodyShape {
    std::vector<BodyField> fields;  // none: no body
    std::size_t maxBytes = 1024;

    static BodyShape none() { return {}; }
    static BodyShape object(std::initializer_list<BodyField> fields) { return {.fields = fields}; }
};

// The body read as `shape` says: the object (null for a route that takes no body), or why it is refused.
Expected<nlohmann::json> readBody(std::string_view body, const BodyShape& shape);

}  // namespace velmarin::ui
