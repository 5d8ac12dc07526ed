#pragma once
// PageMarkup: what reading a page's tree and comparing two of them share: a tag among a list of names,
// HTML's white space, an element's attributes as written, and the identity a child is matched by.

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "ui/PageDiff.h"

namespace velmarin::ui::pagediff {

template <std::size_t N>
bool among(std::string_view tag, const std::array<std::string_view, N>& names) {
    return std::find(names.begin(), names.end(), tag) != names.end();
}

inline bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

struct Attribute {
    std::string_view name;
    std::string_view value;  // as markup
};

// The attributes between an element's name and its tag's end, the first of two with one name kept.
std::vector<Attribute> attributesOf(std::string_view text);

// The identity a child is matched by among its siblings: the node's key, an explicit id.
std::string_view identityOf(const PageTree::Node& node);

}  // namespace velmarin::ui::pagediff
