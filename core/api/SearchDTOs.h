#pragma once
// The records of the three content searches: VocabDTO, KanjiDTO (with KanjiDTO::RadicalPiece) and
// GrammarDTO, and RelatedWordDTO, the word listed under a kanji (also carried by lesson kanji items).
// Decoding is strict (WireCoding.h); KanjiDTO alone reads its six lists as empty when missing or null,
// while a list of another type still fails. Every operation here is pure and never fails.
// Thread safety: plain values.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/WireCoding.h"
#include "models/Card.h"

namespace velmarin {

struct RelatedWordDTO {
    std::string expression;
    std::string reading;
    std::optional<std::string> hanViet;  // "han_viet"
    std::string meaning;
    std::optional<std::string> level;

    static RelatedWordDTO fromJson(const Json& json);
    Json toJson() const;
    friend bool operator==(const RelatedWordDTO&, const RelatedWordDTO&) = default;
};

struct VocabDTO {
    std::int64_t id = 0;
    std::string expression;
    std::string reading;
    std::optional<std::string> hanViet;                 // "han_viet"
    std::vector<std::string> glossVi;                   // "gloss_vi"
    std::vector<std::string> glossEn;                   // "gloss_en"
    std::optional<GlossMap> glossI18n;                  // "gloss_i18n"
    std::vector<std::string> levels;                    // first one is the card's level
    std::optional<std::vector<std::string>> imageUrls;  // "image_urls"
    std::optional<std::vector<std::string>> pos;
    std::optional<std::string> mnemonicVi;              // "mnemonic_vi"
    std::optional<std::string> exampleJa;               // "ex_ja"
    std::optional<std::string> exampleVi;               // "ex_vi"

    // glossI18n completed with "vi" and "en" from the first non-empty first gloss of each list, where
    // the map lacks that key; an entry already present is never replaced, even when empty.
    GlossMap fullGlossMap() const;
    // fullGlossMap()[lang], else ["vi"], else ["en"], else ""; a found entry is used even when empty.
    std::string displayMeaning(const std::string& lang) const;
    // The study card "vocab:<id>" with the meaning for glossLang and the given memory.
    Card card(const std::string& glossLang, const MemoryState& memory) const;

    static VocabDTO fromJson(const Json& json);
    Json toJson() const;
    friend bool operator==(const VocabDTO&, const VocabDTO&) = default;
};

struct KanjiDTO {
    struct RadicalPiece {
        std::optional<std::string> ch;          // "char"
        std::optional<std::int64_t> radicalId;  // "radical_id"
        std::optional<std::string> hanViet;     // "han_viet"
        std::optional<std::string> jaName;      // "ja_name"
        std::optional<std::string> position;
        std::optional<std::string> meaningVi;   // "meaning_vi"
        std::optional<bool> isStandard;         // "is_standard_radical"

        static RadicalPiece fromJson(const Json& json);
        Json toJson() const;
        friend bool operator==(const RadicalPiece&, const RadicalPiece&) = default;
    };

    std::string ch;  // the identity
    std::string level;
    std::optional<std::int64_t> strokes;
    std::vector<std::string> onReadings;   // "on_readings"
    std::vector<std::string> kunReadings;  // "kun_readings"
    std::vector<std::string> hanViet;      // "han_viet"
    std::vector<std::string> meaningsVi;   // "meanings_vi"
    std::vector<std::string> meaningsEn;   // "meanings_en"
    std::optional<GlossMap> glossI18n;
    std::optional<std::string> mnemonicVi;
    std::optional<std::string> imageUrl;
    std::vector<std::string> radicals;
    std::optional<std::string> structureFormula;      // "structure_formula"
    std::optional<std::string> radicalBreakdownJson;  // "radical_breakdown_json": a JSON array as text
    std::optional<std::vector<RelatedWordDTO>> relatedWords;

    const std::string& id() const { return ch; }
    std::string displayMeaning(const std::string& lang) const;
    // The pieces decoded from radicalBreakdownJson; empty when absent or not an array of pieces.
    std::vector<RadicalPiece> radicalBreakdown() const;

    static KanjiDTO fromJson(const Json& json);
    Json toJson() const;
    friend bool operator==(const KanjiDTO&, const KanjiDTO&) = default;
};

struct GrammarDTO {
    std::int64_t id = 0;
    std::string level;
    std::string pattern;
    std::string explanationVi;  // "explanation_vi"
    std::string meaningEn;      // "meaning_en"
    std::optional<std::string> imageUrl;
    std::optional<GlossMap> glossI18n;

    std::string displayMeaning(const std::string& lang) const;

    static GrammarDTO fromJson(const Json& json);
    Json toJson() const;
    friend bool operator==(const GrammarDTO&, const GrammarDTO&) = default;
};

}  // namespace velmarin
