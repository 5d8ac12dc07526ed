#include "api/SearchDTOs.h"
#include "models/JLPTLevel.h"
#include "system/BoundedJson.h"

namespace velmarin {

using namespace json_fields;
using namespace wire;

RelatedWordDTO RelatedWordDTO::fromJson(const Json& json) {
    requireObject(json);
    return {requireString(json, "expression"), requireString(json, "reading"), optionalString(json, "han_viet"),
            requireString(json, "meaning"), optionalString(json, "level")};
}

Json RelatedWordDTO::toJson() const {
    Json json = {{"expression", expression}, {"reading", reading}};
    putOptional(json, "han_viet", hanViet);
    json["meaning"] = meaning;
    putOptional(json, "level", level);
    return json;
}

// ---- VocabDTO

GlossMap VocabDTO::fullGlossMap() const {
    GlossMap map = glossI18n.value_or(GlossMap{});
    if (!map.count("vi") && !glossVi.empty() && !glossVi.front().empty()) map["vi"] = glossVi.front();
    if (!map.count("en") && !glossEn.empty() && !glossEn.front().empty()) map["en"] = glossEn.front();
    return map;
}

std::string VocabDTO::displayMeaning(const std::string& lang) const {
    GlossMap map = fullGlossMap();
    for (const std::string& key : {lang, std::string("vi"), std::string("en")})
        if (auto found = map.find(key); found != map.end()) return found->second;
    return "";
}

Card VocabDTO::card(const std::string& glossLang, const MemoryState& memory) const {
    auto nonEmpty = [](const std::optional<std::string>& text) {
        return text && !text->empty() ? text : std::nullopt;
    };
    Card card;
    card.itemKey = "vocab:" + std::to_string(id);
    card.kind = CardKind::vocab;
    card.expression = expression;
    card.reading = reading;
    card.hanViet = hanViet;
    card.meaning = displayMeaning(glossLang);
    card.glossI18n = fullGlossMap();
    card.exampleJa = nonEmpty(exampleJa);
    card.exampleVi = nonEmpty(exampleVi);
    card.level = levels.empty() ? levelText(kDefaultJLPTLevel) : levels.front();
    if (imageUrls && !imageUrls->empty()) card.imagePath = imageUrls->front();
    card.mnemonic = nonEmpty(mnemonicVi);
    if (pos && !pos->empty()) card.pos = pos;
    card.memory = memory;
    return card;
}

VocabDTO VocabDTO::fromJson(const Json& json) {
    requireObject(json);
    VocabDTO dto;
    dto.id = requireInt64(json, "id");
    dto.expression = requireString(json, "expression");
    dto.reading = requireString(json, "reading");
    dto.hanViet = optionalString(json, "han_viet");
    dto.glossVi = requireStringList(json, "gloss_vi");
    dto.glossEn = requireStringList(json, "gloss_en");
    dto.glossI18n = optionalStringMap(json, "gloss_i18n");
    dto.levels = requireStringList(json, "levels");
    dto.imageUrls = optionalStringList(json, "image_urls");
    dto.pos = optionalStringList(json, "pos");
    dto.mnemonicVi = optionalString(json, "mnemonic_vi");
    dto.exampleJa = optionalString(json, "ex_ja");
    dto.exampleVi = optionalString(json, "ex_vi");
    return dto;
}

Json VocabDTO::toJson() const {
    Json json = {{"id", id}, {"expression", expression}, {"reading", reading}};
    putOptional(json, "han_viet", hanViet);
    json["gloss_vi"] = glossVi;
    json["gloss_en"] = glossEn;
    putOptional(json, "gloss_i18n", glossI18n);
    json["levels"] = levels;
    putOptional(json, "image_urls", imageUrls);
    putOptional(json, "pos", pos);
    putOptional(json, "mnemonic_vi", mnemonicVi);
    putOptional(json, "ex_ja", exampleJa);
    putOptional(json, "ex_vi", exampleVi);
    return json;
}

// ---- KanjiDTO

std::string KanjiDTO::displayMeaning(const std::string& lang) const {
    if (glossI18n) {
        if (auto found = glossI18n->find(lang); found != glossI18n->end() && !found->second.empty())
            return found->second;
    }
    if (lang == "en" && !meaningsEn.empty() && !meaningsEn.front().empty()) return meaningsEn.front();
    if (!meaningsVi.empty() && !meaningsVi.front().empty()) return meaningsVi.front();
    if (!meaningsEn.empty()) return meaningsEn.front();
    return "";
}

std::vector<KanjiDTO::RadicalPiece> KanjiDTO::radicalBreakdown() const {
    if (!radicalBreakdownJson) return {};
    // A breakdown the server wrote badly is only a missing decoration on the kanji screen.
    auto parsed = platform::parseBounded<Json>(*radicalBreakdownJson);
    if (!parsed) return {};
    try {
        return readList<RadicalPiece>(*parsed, RadicalPiece::fromJson);
    } catch (const DecodeError&) {
        return {};
    }
}

KanjiDTO::RadicalPiece KanjiDTO::RadicalPiece::fromJson(const Json& json) {
    requireObject(json);
    return {optionalString(json, "char"),      optionalInt64(json, "radical_id"), optionalString(json, "han_viet"),
            optionalString(json, "ja_name"),   optionalString(json, "position"),
            optionalString(json, "meaning_vi"), optionalBool(json, "is_standard_radical")};
}

Json KanjiDTO::RadicalPiece::toJson() const {
    Json json = Json::object();
    putOptional(json, "char", ch);
    putOptional(json, "radical_id", radicalId);
    putOptional(json, "han_viet", hanViet);
    putOptional(json, "ja_name", jaName);
    putOptional(json, "position", position);
    putOptional(json, "meaning_vi", meaningVi);
    putOptional(json, "is_standard_radical", isStandard);
    return json;
}

KanjiDTO KanjiDTO::fromJson(const Json& json) {
    requireObject(json);
    auto lenientList = [&](const char* key) { return optionalStringList(json, key).value_or(std::vector<std::string>{}); };
    KanjiDTO dto;
    dto.ch = requireString(json, "ch");
    dto.level = requireString(json, "level");
    dto.strokes = optionalInt64(json, "strokes");
    dto.onReadings = lenientList("on_readings");
    dto.kunReadings = lenientList("kun_readings");
    dto.hanViet = lenientList("han_viet");
    dto.meaningsVi = lenientList("meanings_vi");
    dto.meaningsEn = lenientList("meanings_en");
    dto.glossI18n = optionalStringMap(json, "gloss_i18n");
    dto.mnemonicVi = optionalString(json, "mnemonic_vi");
    dto.imageUrl = optionalString(json, "image_url");
    dto.radicals = lenientList("radicals");
    dto.structureFormula = optionalString(json, "structure_formula");
    dto.radicalBreakdownJson = optionalString(json, "radical_breakdown_json");
    dto.relatedWords = optionalNested(json, "related_words", [](const Json& list) {
        return readList<RelatedWordDTO>(list, RelatedWordDTO::fromJson);
    });
    return dto;
}

Json KanjiDTO::toJson() const {
    Json json = {{"ch", ch}, {"level", level}};
    putOptional(json, "strokes", strokes);
    json["on_readings"] = onReadings;
    json["kun_readings"] = kunReadings;
    json["han_viet"] = hanViet;
    json["meanings_vi"] = meaningsVi;
    json["meanings_en"] = meaningsEn;
    putOptional(json, "gloss_i18n", glossI18n);
    putOptional(json, "mnemonic_vi", mnemonicVi);
    putOptional(json, "image_url", imageUrl);
    json["radicals"] = radicals;
    putOptional(json, "structure_formula", structureFormula);
    putOptional(json, "radical_breakdown_json", radicalBreakdownJson);
    if (relatedWords) {
        Json list = Json::array();
        for (const RelatedWordDTO& word : *relatedWords) list.push_back(word.toJson());
        json["related_words"] = std::move(list);
    }
    return json;
}

// ---- GrammarDTO

std::string GrammarDTO::displayMeaning(const std::string& lang) const {
    if (glossI18n) {
        if (auto found = glossI18n->find(lang); found != glossI18n->end() && !found->second.empty())
            return found->second;
    }
    if (lang != "vi" && !meaningEn.empty()) return meaningEn;
    return explanationVi;
}

GrammarDTO GrammarDTO::fromJson(const Json& json) {
    requireObject(json);
    return {requireInt64(json, "id"),        requireString(json, "level"),      requireString(json, "pattern"),
            requireString(json, "explanation_vi"), requireString(json, "meaning_en"), optionalString(json, "image_url"),
            optionalStringMap(json, "gloss_i18n")};
}

Json GrammarDTO::toJson() const {
    Json json = {{"id", id}, {"level", level}, {"pattern", pattern}, {"explanation_vi", explanationVi},
                 {"meaning_en", meaningEn}};
    putOptional(json, "image_url", imageUrl);
    putOptional(json, "gloss_i18n", glossI18n);
    return json;
}

}  // namespace velmarin
