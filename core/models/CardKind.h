#pragma once
// CardKind: what a card teaches. Stored, sent and split out of item keys as its raw text.
// Thread safety: plain values and pure functions.

#include <optional>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace velmarin {

enum class CardKind { vocab, kanji, grammar };

// "vocab", "kanji", "grammar".
std::string_view rawValue(CardKind kind);
// Exact, case-sensitive match of the three raw values; any other text gives none.
std::optional<CardKind> cardKindFromRaw(std::string_view raw);

void to_json(nlohmann::json& json, CardKind kind);
void to_json(nlohmann::ordered_json& json, CardKind kind);
void from_json(const nlohmann::json& json, CardKind& kind);

}  // namespace velmarin
