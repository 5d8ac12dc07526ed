#pragma once
// Card: one thing to learn (a word, a kanji or a grammar point) with the texts shown for it and its
// memory state. Its identity is itemKey: the kind's raw value, a colon and the item's key within that
// kind ("vocab:123"). Only `memory` changes after a card is built: a rescheduled card is a copy with
// a new memory. Code that looks a card up compares itemKey, never whole cards (equality covers every
// field, memory included).
// JSON: an object whose keys are the field names, written in field order; the six optional texts and
// "pos" are left out when absent, never written as null; "glossI18n" and "memory" are always written.
// Reading requires itemKey, kind, expression, reading, meaning, glossI18n, level and memory; unknown
// keys are ignored. Dates inside memory follow the coder's date strategy (JsonCoder).
// Thread safety: a plain value.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "models/CardKind.h"
#include "models/MemoryState.h"

namespace velmarin {

struct Card {
    std::string itemKey;
    CardKind kind = CardKind::vocab;
    std::string expression;
    std::string reading;                          // kana; may be empty
    std::optional<std::string> hanViet;           // Sino-Vietnamese reading
    std::string meaning;                          // in the learner's gloss language where resolved
    std::map<std::string, std::string> glossI18n; // language code -> gloss; may be empty
    std::optional<std::string> exampleJa;
    std::optional<std::string> exampleVi;
    std::string level;                            // "N5" to "N1"; empty on lesson cards
    std::optional<std::string> imagePath;         // as its source gives it
    std::optional<std::string> mnemonic;
    std::optional<std::vector<std::string>> pos;  // part-of-speech tags
    MemoryState memory;

    const std::string& id() const { return itemKey; }

    // A copy whose meaning is resolved for `lang`: the gloss map is `gloss` when given, else the
    // card's own; the meaning is its entry for lang, else "vi", else "en", else the old meaning (an
    // entry present but empty is used as it is). glossI18n becomes that map.
    Card resolved(const std::string& lang,
                  const std::optional<std::map<std::string, std::string>>& gloss = std::nullopt) const;

    // Probability of recall at `at`: exp(-elapsed days / stability); 0 without a positive stability
    // or without a last review. Not clamped: an instant before the last review gives more than 1.
    double retrievability(WallTime at) const;

    friend bool operator==(const Card&, const Card&) = default;
};

void to_json(nlohmann::json& json, const Card& card);
void to_json(nlohmann::ordered_json& json, const Card& card);
void from_json(const nlohmann::json& json, Card& card);

}  // namespace velmarin
