// The cards a lesson's items become. They carry no level: only the caller knows the lesson's level.
#include "api/LessonDTOs.h"

namespace velmarin {

namespace {

std::optional<std::string> unlessEmpty(const std::string& text) {
    if (text.empty()) return std::nullopt;
    return text;
}

}  // namespace

Card LessonVocabItemDTO::card() const {
    Card card;
    card.itemKey = "vocab:" + id;
    card.kind = CardKind::vocab;
    card.expression = expr;
    card.reading = reading;
    card.hanViet = unlessEmpty(hv);
    card.meaning = meaning;
    card.glossI18n = glossI18n.value_or(GlossMap{});
    card.exampleJa = unlessEmpty(exJa);
    card.exampleVi = unlessEmpty(exVi);
    card.imagePath = imageUrl;
    card.mnemonic = mnemonic;  // an empty mnemonic stays on the card
    card.pos = pos;
    card.memory = MemoryState::newState();
    return card;
}

Card LessonKanjiItemDTO::card() const {
    // Kun first, then on, joined by a spaced katakana middle dot; an empty one is left out.
    std::string joined;
    for (const std::string* part : {&kun, &on}) {
        if (part->empty()) continue;
        if (!joined.empty()) joined += " \u30FB ";
        joined += *part;
    }
    Card card;
    card.itemKey = "kanji:" + ch;
    card.kind = CardKind::kanji;
    card.expression = ch;
    card.reading = joined;
    card.hanViet = unlessEmpty(hv);
    card.meaning = meaning;
    card.imagePath = imageUrl;
    card.mnemonic = unlessEmpty(mnemonic);
    card.memory = MemoryState::newState();
    return card;
}

Card LessonGrammarItemDTO::card() const {
    Card card;
    card.itemKey = "grammar:" + id;
    card.kind = CardKind::grammar;
    card.expression = pattern;
    card.reading = reading.value_or("");
    card.meaning = meaning;
    if (!examples.empty()) {
        card.exampleJa = examples.front().ja;
        card.exampleVi = examples.front().vi;
    }
    card.mnemonic = mnemonic;
    card.memory = MemoryState::newState();
    return card;
}

std::vector<Card> LessonWorkspaceDTO::deckCards() const {
    std::vector<Card> cards;
    cards.reserve(vocab.size() + kanji.size() + grammar.size());
    for (const LessonVocabItemDTO& item : vocab) cards.push_back(item.card());
    for (const LessonKanjiItemDTO& item : kanji) cards.push_back(item.card());
    for (const LessonGrammarItemDTO& item : grammar) cards.push_back(item.card());
    return cards;
}

}  // namespace velmarin
