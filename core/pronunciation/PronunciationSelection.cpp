#include "pronunciation/PronunciationSelection.h"

#include "system/Graphemes.h"
#include "system/Trimming.h"
#include "system/Utf8.h"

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

namespace {

bool isJapaneseLetter(char32_t c) {
    return (c >= 0x3041 && c <= 0x309F) ||  // hiragana, the voicing marks and ゝゞ
           (c >= 0x30A1 && c <= 0x30FF) ||  // katakana, ー and ヽヾ
           (c >= 0x31F0 && c <= 0x31FF) ||  // small katakana for Ainu sounds
           (c >= 0xFF66 && c <= 0xFF9F) ||  // half-width katakana
           (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
           c == 0x3005;  // 々
}

bool isBlank(char32_t c) { return c == U' ' || c == U'\t' || c == U'\n' || c == U'\r' || c == 0x3000; }

}  // namespace

std::optional<std::string> PronunciationSelection::ownTextNotice() const {
    const std::string text = targetKana();
    if (text.empty()) return kEmptyOwnText;
    for (std::size_t at = 0; at < text.size();) {
        const platform::Utf8Sequence character = platform::readUtf8(text, at);
        if (character.length == 0 || !(isJapaneseLetter(character.codePoint) || isBlank(character.codePoint)))
            return kNotJapanese;
        at += character.length;
    }
    return std::nullopt;
}

void PronunciationSelection::setCustomText(std::string text) {
    if (platform::countGraphemes(text) > kOwnTextLimit) {
        std::string kept;
        const auto characters = platform::splitGraphemes(text);
        for (std::size_t i = 0; i < kOwnTextLimit; ++i) kept += characters[i];
        text = std::move(kept);
    }
    customText_ = std::move(text);
}

PracticeCardInputs PronunciationSelection::cardInputs() const {
    if (ownTextMode()) return {.kanji = targetKanji(), .kana = targetKana(), .ownText = true, .notice = ownTextNotice()};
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
