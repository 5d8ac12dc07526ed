/*
 * Implements Card's gloss resolution, its recall probability and its JSON coding. resolved works
 * on a copy: it may replace the gloss map, then picks the meaning by language preference. write
 * fills one JSON object field by field for both plain and ordered JSON. from_json builds a fresh
 * Card with the json_fields helpers before assigning it.
 */
#include "models/Card.h"

#include <chrono>
#include <cmath>

#include "models/JsonCoder.h"

namespace velmarin {

Card Card::resolved(const std::string& lang,
                    const std::optional<std::map<std::string, std::string>>& gloss) const {
    Card copy = *this;
    if (gloss) copy.glossI18n = *gloss;
    // Example: lang "ja" with a map holding only "en" takes the "en" text; a map with none of the
    // three keeps the old meaning.
    for (const std::string& language : {lang, std::string("vi"), std::string("en")}) {
        if (auto found = copy.glossI18n.find(language); found != copy.glossI18n.end()) {
            copy.meaning = found->second;
            break;
        }
    }
    return copy;
}

double Card::retrievability(WallTime at) const {
    // `!(x > 0)` also turns away NaN: the curve divides by stability.
    if (!(memory.stability > 0) || !memory.lastReview) return 0;
    // Elapsed seconds become days; 2 days at stability 4 gives exp(-0.5), about 0.61.
    double elapsedDays = std::chrono::duration<double>(at - *memory.lastReview).count() / 86400.0;
    return std::exp(-elapsedDays / memory.stability);
}

namespace {
template <class Json>
void write(Json& json, const Card& card) {
    // The target is reset to an empty object first, so keys from a previous value do not remain.
    json = Json::object();
    json["itemKey"] = card.itemKey;
    json["kind"] = card.kind;
    json["expression"] = card.expression;
    json["reading"] = card.reading;
    if (card.hanViet) json["hanViet"] = *card.hanViet;
    json["meaning"] = card.meaning;
    // glossI18n is written as an object even when the map is empty.
    json["glossI18n"] = Json::object();
    for (const auto& [language, text] : card.glossI18n) json["glossI18n"][language] = text;
    if (card.exampleJa) json["exampleJa"] = *card.exampleJa;
    if (card.exampleVi) json["exampleVi"] = *card.exampleVi;
    json["level"] = card.level;
    if (card.imagePath) json["imagePath"] = *card.imagePath;
    if (card.mnemonic) json["mnemonic"] = *card.mnemonic;
    if (card.pos) json["pos"] = *card.pos;
    json["memory"] = card.memory;
}
}  // namespace

void to_json(nlohmann::json& json, const Card& card) { write(json, card); }
void to_json(nlohmann::ordered_json& json, const Card& card) { write(json, card); }

void from_json(const nlohmann::json& json, Card& card) {
    using namespace json_fields;
    // Decoding into a local and moving it in only at the end leaves `card` as it was if any step
    // throws.
    Card read;
    read.itemKey = requireString(json, "itemKey");
    read.kind = require(json, "kind").get<CardKind>();
    read.expression = requireString(json, "expression");
    read.reading = requireString(json, "reading");
    read.hanViet = optionalString(json, "hanViet");
    read.meaning = requireString(json, "meaning");
    read.glossI18n = requireStringMap(json, "glossI18n");
    read.exampleJa = optionalString(json, "exampleJa");
    read.exampleVi = optionalString(json, "exampleVi");
    read.level = requireString(json, "level");
    read.imagePath = optionalString(json, "imagePath");
    read.mnemonic = optionalString(json, "mnemonic");
    read.pos = optionalStringList(json, "pos");
    read.memory = require(json, "memory").get<MemoryState>();
    card = std::move(read);
}

}  // namespace velmarin
