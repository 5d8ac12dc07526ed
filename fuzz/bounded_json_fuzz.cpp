// parseBounded against nlohmann's own parser, for both object kinds the program reads: a document
// nested within the limit reads as the same value, or is refused by both; a deeper one is refused.

#include <algorithm>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "Require.h"
#include "system/BoundedJson.h"

using velmarin::platform::kMaxJsonDepth;
using velmarin::platform::parseBounded;

namespace {

// Arrays and objects one inside the other: a top-level array is 1.
template <class Json>
int nesting(const Json& value) {
    if (!value.is_structured()) return 0;
    int deepest = 0;
    for (const auto& element : value) deepest = std::max(deepest, nesting(element));
    return deepest + 1;
}

template <class Json>
void compare(const std::string& text) {
    const Json reference = Json::parse(text, nullptr, false);
    const auto bounded = parseBounded<Json>(text);
    if (reference.is_discarded()) {
        require(!bounded, "what the library refuses is refused");
    } else if (nesting(reference) <= kMaxJsonDepth) {
        require(bounded.has_value(), "what the library reads within the limit is read");
        require(*bounded == reference, "the same value as the library's");
    } else {
        require(!bounded, "a document nested past the limit is refused");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    compare<nlohmann::json>(text);
    compare<nlohmann::ordered_json>(text);
    return 0;
}
