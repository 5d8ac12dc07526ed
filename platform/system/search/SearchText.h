#pragma once
// SearchText: how a search text meets the index: both sides are folded, then a folded query matches
// an item when it is a plain substring of its folded title, description or one of its keywords (no
// pattern characters: "*", "?", "." and "[" are letters like any other). Folding reads every character
// by its compatibility decomposition (ICU's NFKD: the full-width "ｎｕｉ" a Japanese keyboard types is
// "nui", the ideographic space a space, half-width "ｶﾞ" is "ガ"), removes the Latin accent and tone marks
// (U+0300–U+036F, so "mèo", "mẹo" and "meo" meet), reads "đ" as "d", and folds case (ICU); kana keep
// their voicing marks (が is not か).
// An empty or all-white-space query matches nothing.
// Thread safety: any thread.

#include <string>
#include <string_view>

#include "system/search/SearchableIndex.h"

namespace velmarin::platform {

std::string foldedForSearch(std::string_view utf8);
bool matchesSearch(const SearchableItem& item, std::string_view query);

}  // namespace velmarin::platform
