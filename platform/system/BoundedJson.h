#pragma once
// parseBounded: reads JSON that comes from outside (a request body, a server's reply, a page's event)
// with a limit on nesting. A deeper document is refused before any deep value is built: copying or
// destroying such a value recurses once per level, and 50,000 levels overflow the stack.
// Works for nlohmann::json and nlohmann::ordered_json. Thread safety: pure.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>
#include <tl/expected.hpp>

namespace velmarin::platform {

// Far deeper than any document of ours (the deepest wire record nests five levels).
inline constexpr int kMaxJsonDepth = 64;

template <class Json>
tl::expected<Json, std::string> parseBounded(std::string_view text, int maxDepth = kMaxJsonDepth) {
    bool tooDeep = false;
    const typename Json::parser_callback_t limit = [&tooDeep, maxDepth](int depth, typename Json::parse_event_t event, Json&) {
        if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) && depth >= maxDepth)
            tooDeep = true;
        return !tooDeep;  // a refused value is never built, nor anything inside it
    };
    try {
        Json parsed = Json::parse(text.begin(), text.end(), limit);
        if (tooDeep) return tl::unexpected("nested deeper than " + std::to_string(maxDepth) + " levels");
        return parsed;
    } catch (const typename Json::exception& error) {
        if (tooDeep) return tl::unexpected("nested deeper than " + std::to_string(maxDepth) + " levels");
        return tl::unexpected(std::string(error.what()));
    }
}

}  // namespace velmarin::platform
