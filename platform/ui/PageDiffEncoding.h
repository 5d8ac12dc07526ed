#pragma once
// PageDiffEncoding: how the page's operations are written as JSON. An operation's path is first written
// between two marker bytes, and written as an array only once the operations' order is settled, each
// shortened by the path of the operation before it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmarin::ui::pagediff {

// An operation's opening, `,[` then its marked path and its code, appended to `out`. The path goes
// between two control bytes, which no JSON text holds unescaped.
void startOperation(std::string& out, const std::vector<std::uint32_t>& path, std::string_view code);

// Each marked path as a JSON array; one that shares k ≥ 2 leading indexes with the path of the
// operation before it is written [-k, the rest...]: the rows of a list share all but their last few.
std::string sharedPrefixes(std::string_view marked);

}  // namespace velmarin::ui::pagediff
