#pragma once
// parseBounded: reads JSON that comes from outside (a request body, a server's reply, a page's event, a
// file read back) with a limit on nesting and at a cost in proportion to its size:
// - A deeper document is refused before any deep value is built: copying or destroying such a value
//   recurses once per level, and 50,000 levels overflow the stack.
// - An object of n members costs n log n at most. nlohmann::ordered_json keeps an object's members in
//   a vector that its own reader searches from the start for every new key (an object of 300,000 keys
//   took minutes); here an object's members are gathered as they come and set in place once it ends,
//   repeated keys found by sorting. The value read is the one the library reads: members in their
//   order, a repeated key at its first place with its last value.
// Works for nlohmann::json and nlohmann::ordered_json (compiled once for each, in BoundedJson.cpp).
// Thread safety: pure.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>
#include <tl/expected.hpp>

namespace velmarin::platform {

// Far deeper than any document of ours (the deepest wire record nests five levels).
inline constexpr int kMaxJsonDepth = 64;

template <class Json>
tl::expected<Json, std::string> parseBounded(std::string_view text, int maxDepth = kMaxJsonDepth);

extern template tl::expected<nlohmann::json, std::string> parseBounded<nlohmann::json>(std::string_view, int);
extern template tl::expected<nlohmann::ordered_json, std::string> parseBounded<nlohmann::ordered_json>(std::string_view, int);

}  // namespace velmarin::platform
