#pragma once
// ApiUrl: forming the study server's addresses (libcurl's URL parser underneath).
//   endpoint   the base's path + "/" + the given path (a leading "/" is the separator and never
//              replaces the base path), characters a path may not carry percent-encoded; the query
//              items in the given order, each name and value percent-encoded (everything but
//              A-Z a-z 0-9 - . _ ~, so "+" reaches the server as %2B and not as a space); no "?"
//              for an empty list.
//   server root  the base with its path emptied and its query removed (scheme, host, port kept).
//   image      "http…" parsed on its own; anything else resolved against the server root.
// Every function answers nullopt when the address cannot be formed. Thread safety: pure functions.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmarin {

struct QueryItem {
    std::string name;
    std::string value;
    friend bool operator==(const QueryItem&, const QueryItem&) = default;
};
using QueryItems = std::vector<QueryItem>;

std::optional<std::string> endpointUrl(const std::string& base, std::string_view path, const QueryItems& query);
std::optional<std::string> serverRootOf(const std::string& base);
std::optional<std::string> resolveImageUrl(const std::string& serverRoot, std::string_view path);

}  // namespace velmarin
