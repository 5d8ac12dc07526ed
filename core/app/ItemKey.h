#pragma once
// splitItemKey: an item key "<type>:<key>" split at its first colon, when both sides are non-empty
// (the key may hold further colons). "vocab:12" → ("vocab", "12"); "vocab", ":12", "vocab:" → none.
// Thread safety: a pure function.

#include <optional>
#include <string>
#include <utility>

namespace velmarin {

inline std::optional<std::pair<std::string, std::string>> splitItemKey(const std::string& itemKey) {
    const auto colon = itemKey.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == itemKey.size()) return std::nullopt;
    return std::make_pair(itemKey.substr(0, colon), itemKey.substr(colon + 1));
}

}  // namespace velmarin
