/*
 * Derives the practice card's inputs from the chosen category, the bank item (held as a copy) and
 * the own text. The own text is checked for script, emptiness and length each time its notice is
 * asked for.
 */
#include "pronunciation/PronunciationSelection.h"

#include "pronunciation/JapaneseText.h"
#include "system/Graphemes.h"
#include "system/Trimming.h"
#include "system/Utf8.h"

namespace velmarin {

PronunciationSelection::PronunciationSelection() : selected_(PracticeBank::items().front()) {}

std::vector<PracticeItem> PronunciationSelection::filtered() const {
    const auto& items = PracticeBank::items();
    // Returns a copy of the whole bank.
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

std::string PronunciationSelection::tooLongNotice(std::size_t count) {
    return "Văn bản có " + std::to_string(count) + " ký tự, quá giới hạn " + std::to_string(kOwnTextLimit) +
           " ký tự: hãy rút ngắn để luyện.";
}

std::optional<std::string> PronunciationSelection::ownTextNotice() const {
    const std::string text = targetKana();
    bool spoken = false;  // a text of marks and blanks alone says nothing
    for (std::size_t at = 0; at < text.size();) {
        const platform::Utf8Sequence character = platform::readUtf8(text, at);
        // Malformed UTF-8 counts as not Japanese.
        if (!character.wellFormed()) return kNotJapanese;
        const char32_t c = character.codePoint;
        if (isJapaneseLetter(c)) spoken = true;
        else if (!isJapanesePunctuation(c) && !isTextBlank(c)) return kNotJapanese;
        at += character.length;
    }
    // Tested before the length, so a text of blanks and marks alone gets the empty notice, however
    // long it is.
    if (!spoken) return kEmptyOwnText;
    // Counts user-perceived characters, not bytes or code points: 17 kana give the too-long notice
    // with 17 in it.
    if (const std::size_t count = platform::countGraphemes(text); count > kOwnTextLimit) return tooLongNotice(count);
    return std::nullopt;
}

PracticeCardInputs PronunciationSelection::cardInputs() const {
    if (ownTextMode()) return {.kanji = targetKanji(), .kana = targetKana(), .ownText = true, .notice = ownTextNotice()};
    // Bank mode carries no notice; the pitch number is absent when the label's brackets hold no
    // integer.
    return {.kanji = selected_.kanji, .kana = selected_.kana, .meaning = selected_.meaning, .tip = selected_.tip,
            .pitchNumber = selected_.pitchNumber()};
}

void PronunciationSelection::chooseCategory(const std::string& category) {
    category_ = category;
    // The selected item is left as it was.
    if (category == kOwnText) return;
    for (const PracticeItem& item : PracticeBank::items()) {
        // The first matching item wins. With no match the loop ends and the old item stays.
        if (category == kAll || item.category == category) {
            selected_ = item;
            return;
        }
    }
}

}  // namespace velmarin
