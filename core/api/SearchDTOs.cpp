/*
 * Decodes and encodes the search records through one field list per type: each generic lambda
 * below is passed both to readRecord, which fills a record from JSON, and to writeRecord, which
 * builds JSON from one, so the keys and their kinds (required, optional, read-as-empty, nested)
 * match in both directions. The other methods derive display values from a decoded record: the
 * meaning for a chosen language, the completed gloss map, a word's study card and the pieces of a
 * kanji's breakdown. When fromJson runs under decodeReply, a DecodeError it throws becomes
 * APIError::decoding.
 */
#include "api/SearchDTOs.h"
#include "models/JLPTLevel.h"
#include "system/BoundedJson.h"

namespace velmarin {

using namespace wire;

namespace {

// Shared by RelatedWordDTO::fromJson and toJson, so changing a key or its kind here changes both
// the reading and the writing of the record.
constexpr auto relatedWordFields = [](auto& f, auto& word) {
    f.required("expression", word.expression);
    f.required("reading", word.reading);
    f.optional("han_viet", word.hanViet);
    f.required("meaning", word.meaning);
    f.optional("level", word.level);
};

// id, expression, reading, both gloss lists and levels must be present; a word lacking any of them
// does not decode at all.
constexpr auto vocabFields = [](auto& f, auto& word) {
    f.required("id", word.id);
    f.required("expression", word.expression);
    f.required("reading", word.reading);
    f.optional("han_viet", word.hanViet);
    f.required("gloss_vi", word.glossVi);
    f.required("gloss_en", word.glossEn);
    f.optional("gloss_i18n", word.glossI18n);
    f.required("levels", word.levels);
    f.optional("image_urls", word.imageUrls);
    f.optional("pos", word.pos);
    f.optional("mnemonic_vi", word.mnemonicVi);
    f.optional("ex_ja", word.exampleJa);
    f.optional("ex_vi", word.exampleVi);
};

// Every key is optional, so an object holding none of them still decodes, as a piece with every
// field absent.
constexpr auto radicalPieceFields = [](auto& f, auto& piece) {
    f.optional("char", piece.ch);
    f.optional("radical_id", piece.radicalId);
    f.optional("han_viet", piece.hanViet);
    f.optional("ja_name", piece.jaName);
    f.optional("position", piece.position);
    f.optional("meaning_vi", piece.meaningVi);
    f.optional("is_standard_radical", piece.isStandard);
};

// The six lists read as empty when missing or null.
constexpr auto kanjiFields = [](auto& f, auto& kanji) {
    // Only ch and level must be present; a kanji with nothing else decodes with empty lists and
    // absent options.
    f.required("ch", kanji.ch);
    f.required("level", kanji.level);
    f.optional("strokes", kanji.strokes);
    f.orEmpty("on_readings", kanji.onReadings);
    f.orEmpty("kun_readings", kanji.kunReadings);
    f.orEmpty("han_viet", kanji.hanViet);
    f.orEmpty("meanings_vi", kanji.meaningsVi);
    f.orEmpty("meanings_en", kanji.meaningsEn);
    f.optional("gloss_i18n", kanji.glossI18n);
    f.optional("mnemonic_vi", kanji.mnemonicVi);
    f.optional("image_url", kanji.imageUrl);
    f.orEmpty("radicals", kanji.radicals);
    f.optional("structure_formula", kanji.structureFormula);
    f.optional("radical_breakdown_json", kanji.radicalBreakdownJson);
    // related_words holds records of their own type, each read with relatedWordFields through
    // RelatedWordDTO's coding.
    f.nested("related_words", kanji.relatedWords);
};

// Both explanation_vi and meaning_en must be present; displayMeaning falls back on them when the
// gloss map has no usable entry.
constexpr auto grammarFields = [](auto& f, auto& grammar) {
    f.required("id", grammar.id);
    f.required("level", grammar.level);
    f.required("pattern", grammar.pattern);
    f.required("explanation_vi", grammar.explanationVi);
    f.required("meaning_en", grammar.meaningEn);
    f.optional("image_url", grammar.imageUrl);
    f.optional("gloss_i18n", grammar.glossI18n);
};

}  // namespace

RelatedWordDTO RelatedWordDTO::fromJson(const Json& json) { return readRecord<RelatedWordDTO>(json, relatedWordFields); }

Json RelatedWordDTO::toJson() const { return writeRecord(*this, relatedWordFields); }

// ---- VocabDTO

GlossMap VocabDTO::fullGlossMap() const {
    // Starts from the server's map or an empty one; with glossI18n {"ja":"x"}, glossVi ["nhà"] and
    // glossEn ["", "house"] the result is {"ja":"x","vi":"nhà"}, because only the first English
    // gloss is looked at and it is empty.
    GlossMap map = glossI18n.value_or(GlossMap{});
    if (!map.count("vi") && !glossVi.empty() && !glossVi.front().empty()) map["vi"] = glossVi.front();
    if (!map.count("en") && !glossEn.empty() && !glossEn.front().empty()) map["en"] = glossEn.front();
    return map;
}

std::string VocabDTO::displayMeaning(const std::string& lang) const {
    GlossMap map = fullGlossMap();
    // Preference order: the asked language, then Vietnamese, then English; for lang "fr" and a map
    // {"vi":"nhà","en":"house"} the answer is "nhà".
    for (const std::string& key : {lang, std::string("vi"), std::string("en")})
        if (auto found = map.find(key); found != map.end()) return found->second;
    return "";
}

Card VocabDTO::card(const std::string& glossLang, const MemoryState& memory) const {
    // Turns an empty text into absent, so the card never carries an empty example or mnemonic.
    auto nonEmpty = [](const std::optional<std::string>& text) {
        return text && !text->empty() ? text : std::nullopt;
    };
    Card card;
    // The card's identity; id 42 gives "vocab:42".
    card.itemKey = "vocab:" + std::to_string(id);
    card.kind = CardKind::vocab;
    card.expression = expression;
    card.reading = reading;
    card.hanViet = hanViet;
    card.meaning = displayMeaning(glossLang);
    // The card gets the completed map, so it holds "vi" and "en" even when the server sent them
    // only as lists.
    card.glossI18n = fullGlossMap();
    card.exampleJa = nonEmpty(exampleJa);
    card.exampleVi = nonEmpty(exampleVi);
    // A word without levels still gets a level: the text of kDefaultJLPTLevel.
    card.level = levels.empty() ? levelText(kDefaultJLPTLevel) : levels.front();
    // Only the first image URL reaches the card; an absent or empty list leaves imagePath as the
    // default Card has it.
    if (imageUrls && !imageUrls->empty()) card.imagePath = imageUrls->front();
    card.mnemonic = nonEmpty(mnemonicVi);
    // An empty part-of-speech list is dropped as if absent.
    if (pos && !pos->empty()) card.pos = pos;
    card.memory = memory;
    return card;
}

VocabDTO VocabDTO::fromJson(const Json& json) { return readRecord<VocabDTO>(json, vocabFields); }

Json VocabDTO::toJson() const { return writeRecord(*this, vocabFields); }

// ---- KanjiDTO

std::string KanjiDTO::displayMeaning(const std::string& lang) const {
    // Unlike VocabDTO, an empty entry in the gloss map is passed over and the meaning lists are
    // tried.
    if (glossI18n) {
        if (auto found = glossI18n->find(lang); found != glossI18n->end() && !found->second.empty())
            return found->second;
    }
    // For lang "ja" with no map entry, meaningsVi [] and meaningsEn ["water"]: this branch is
    // skipped (lang is not "en"), the Vietnamese list is empty, so the last step returns "water".
    if (lang == "en" && !meaningsEn.empty() && !meaningsEn.front().empty()) return meaningsEn.front();
    if (!meaningsVi.empty() && !meaningsVi.front().empty()) return meaningsVi.front();
    // Last resort: the first English meaning, even when empty.
    if (!meaningsEn.empty()) return meaningsEn.front();
    return "";
}

std::vector<KanjiDTO::RadicalPiece> KanjiDTO::radicalBreakdown() const {
    // No text means no pieces, without parsing.
    if (!radicalBreakdownJson) return {};
    // A breakdown the server wrote badly is only a missing decoration on the kanji screen.
    auto parsed = platform::parseBounded<Json>(*radicalBreakdownJson);
    // Text that is not JSON, or nests past the bound of parseBounded, also gives no pieces.
    if (!parsed) return {};
    try {
        // readList throws DecodeError when the value or one of its elements does not decode; that
        // is caught below and yields no pieces.
        return readList<RadicalPiece>(*parsed, RadicalPiece::fromJson);
    } catch (const DecodeError&) {
        return {};
    }
}

KanjiDTO::RadicalPiece KanjiDTO::RadicalPiece::fromJson(const Json& json) {
    return readRecord<RadicalPiece>(json, radicalPieceFields);
}

Json KanjiDTO::RadicalPiece::toJson() const { return writeRecord(*this, radicalPieceFields); }

KanjiDTO KanjiDTO::fromJson(const Json& json) { return readRecord<KanjiDTO>(json, kanjiFields); }

Json KanjiDTO::toJson() const { return writeRecord(*this, kanjiFields); }

// ---- GrammarDTO

std::string GrammarDTO::displayMeaning(const std::string& lang) const {
    if (glossI18n) {
        if (auto found = glossI18n->find(lang); found != glossI18n->end() && !found->second.empty())
            return found->second;
    }
    // Any language other than "vi", English included, gets meaning_en when it is non-empty; "vi",
    // or an empty meaning_en, gets explanation_vi. Example: lang "ja", no map entry, meaning_en
    // "must" returns "must".
    if (lang != "vi" && !meaningEn.empty()) return meaningEn;
    return explanationVi;
}

GrammarDTO GrammarDTO::fromJson(const Json& json) { return readRecord<GrammarDTO>(json, grammarFields); }

Json GrammarDTO::toJson() const { return writeRecord(*this, grammarFields); }

}  // namespace velmarin
