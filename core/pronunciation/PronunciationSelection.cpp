#include "pronunciation/PronunciationSelection.h"

#include "system/Trimming.h"

namespace velmarin {

PronunciationSelection::PronunciationSelection() : selected_(PracticeBank::items().front()) {}

std::vector<PracticeItem> PronunciationSelection::filtered() const {
    const auto& items = PracticeBank::items();
    if (category_ == kAll) return items;
    std::vector<PracticeItem> out;
    for (const PracticeItem& item : items)
        if (item.category == category_) out.push_back(item);
    return out;
}

std::string PronunciationSelection::targetKana() const {
    return ownTextMode() ? std::string(platform::trimSpacesAndTabs(customText_)) : selected_.kana;
}

std::string PronunciationSelection::targetKanji() const { return ownTextMode() ? targetKana() : selected_.kanji; }

PracticeCardInputs PronunciationSelection::cardInputs() const {
    if (ownTextMode()) return {.kanji = targetKanji(), .kana = targetKana(), .ownText = true};
    return {.kanji = selected_.kanji, .kana = selected_.kana, .meaning = selected_.meaning, .tip = selected_.tip,
            .pitchNumber = selected_.pitchNumber()};
}

void PronunciationSelection::chooseCategory(const std::string& category) {
    category_ = category;
    if (category == kOwnText) return;
    for (const PracticeItem& item : PracticeBank::items()) {
        if (category == kAll || item.category == category) {
            selected_ = item;
            return;
        }
    }
}

}  // namespace velmarin
