#pragma once
// splitItemKey: a study item's key "<type>:<key>" ("vocab:42", "kanji:日"), the form the vault rows,
// the review cache, the sync logs, the widget queue and the saved items share, split at its first
// colon when both sides are non-empty. The key may hold further colons: "vocab::x" is type "vocab",
// key ":x". "vocab", ":12" and "vocab:" are no item key. Every reader of a key splits it here, so a key
// means the same thing to each of them.
// Thread safety: a pure function.

#include <optional>
#include <string>
#include <string_view>

namespace velmarin {

struct ItemKeyParts {
    std::string type;
    std::string key;

    friend bool operator==(const ItemKeyParts&, const ItemKeyParts&) = default;
};

inline std::optional<ItemKeyParts> splitItemKey(std::string_view itemKey) {
    const auto colon = itemKey.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon + 1 == itemKey.size()) return std::nullopt;
    return ItemKeyParts{std::string(itemKey.substr(0, colon)), std::string(itemKey.substr(colon + 1))};
}

}  // namespace velmarin
