/*
 * Maps CardKind to and from its raw text and codes it as a JSON string. Decoding rejects any text
 * that is not one of the three raw values.
 */
#include "models/CardKind.h"

#include <string>

#include <nlohmann/json.hpp>

#include "models/JsonFields.h"

namespace velmarin {

std::string_view rawValue(CardKind kind) {
    switch (kind) {
    case CardKind::vocab: return "vocab";
    case CardKind::kanji: return "kanji";
    case CardKind::grammar: return "grammar";
    }
    // Reached only for a value outside the three enumerators, which maps to an empty string.
    return "";
}

std::optional<CardKind> cardKindFromRaw(std::string_view raw) {
    // The lookup reuses rawValue, so both directions share one set of names.
    for (CardKind kind : {CardKind::vocab, CardKind::kanji, CardKind::grammar})
        if (rawValue(kind) == raw) return kind;
    return std::nullopt;
}

void to_json(nlohmann::json& json, CardKind kind) { json = std::string(rawValue(kind)); }
void to_json(nlohmann::ordered_json& json, CardKind kind) { json = std::string(rawValue(kind)); }

void from_json(const nlohmann::json& json, CardKind& kind) {
    auto raw = json_fields::asString(json, "kind");
    auto known = cardKindFromRaw(raw);
    // An unknown text such as "Vocab" throws with the text quoted, rather than falling back to a
    // kind.
    if (!known) throw JsonDecodingError("kind \"" + raw + "\" is not vocab, kanji or grammar");
    kind = *known;
}

}  // namespace velmarin
