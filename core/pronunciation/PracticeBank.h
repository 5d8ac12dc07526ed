#pragma once
// PracticeBank: the pronunciation screen's built-in material: the category chips and thirteen words
// and phrases, each with its kanji, kana, romaji, Vietnamese meaning, pitch label and Vietnamese tip.
// Invariants: ids run 1 to 13 in list order; every item's category is one of the categories other than
// the first ("Tất cả", all items) and the last ("Tự nhập", the learner's own text). Both lists are
// immutable and built once on first use: any thread.

#include <optional>
#include <string>
#include <vector>

namespace velmarin {

struct PracticeItem {
    int id = 0;
    std::string category;
    std::string kanji;
    std::string kana;
    std::string romaji;
    std::string meaning;
    std::string pitch;  // "Heiban [0]", "Atamadaka [1] (H-L)", …
    std::string tip;

    // The number in the last "[…]" of `pitch` (an optional sign and digits, nothing else); absent
    // when there is none, it is empty, does not parse or does not fit an int.
    std::optional<int> pitchNumber() const;

    friend bool operator==(const PracticeItem&, const PracticeItem&) = default;
};

struct PracticeBank {
    static const std::vector<std::string>& categories();
    static const std::vector<PracticeItem>& items();
};

}  // namespace velmarin
