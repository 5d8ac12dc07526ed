#pragma once
// VaultItemState: one row of the vault's due list as the native core reports it. `itemKey` is the key
// within its type (no "type:" prefix); `card()` joins them back into a card's item key.
// JSON keys are snake_case ("item_type", "due_unix", …); reading, han_viet, meaning_vi and
// last_review_unix may be missing or null, every other key is required.
// Thread safety: a plain value.

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "models/Card.h"

namespace velmarin {

struct VaultItemState {
    std::string itemType;
    std::string itemKey;
    std::string termDisplay;
    std::optional<std::string> reading;
    std::optional<std::string> hanViet;
    std::optional<std::string> meaningVi;
    std::string level;
    double stability = 0;
    double difficulty = 0;
    std::int64_t reps = 0;
    std::int64_t lapses = 0;
    std::int64_t fsrsState = 0;
    double dueUnix = 0;                     // seconds since 1970
    std::optional<double> lastReviewUnix;   // seconds since 1970

    // The row as a card: item key "<type>:<key>", kind from the type (any other type: vocab),
    // expression the display text, reading and meaning empty when absent, no gloss, examples,
    // picture, mnemonic or tags, memory as below.
    Card card() const;
    MemoryState memoryState() const;

    friend bool operator==(const VaultItemState&, const VaultItemState&) = default;
};

void to_json(nlohmann::json& json, const VaultItemState& item);
void from_json(const nlohmann::json& json, VaultItemState& item);

}  // namespace velmarin
