#pragma once
// Cards for tests, built field by field from the texts a test cares about (designated initialisers would
// have to name the fields in order); everything else stays empty and the memory is that of a card never
// reviewed. A test sets what else it needs on the copy it gets.

#include <string>
#include <utility>

#include "models/Card.h"

namespace velmarin::testing {

inline Card makeCard(std::string itemKey, std::string expression, std::string meaning, std::string level = "N5",
                     CardKind kind = CardKind::vocab) {
    Card card;
    card.itemKey = std::move(itemKey);
    card.kind = kind;
    card.expression = std::move(expression);
    card.meaning = std::move(meaning);
    card.level = std::move(level);
    return card;
}

// An N5 word keyed by its expression ("vocab:食べる").
inline Card makeWord(const std::string& expression, std::string reading, std::string meaning) {
    Card card = makeCard("vocab:" + expression, expression, std::move(meaning));
    card.reading = std::move(reading);
    return card;
}

}  // namespace velmarin::testing
