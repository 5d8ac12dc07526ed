#pragma once
// PronunciationSelection: what the pronunciation screen practises: the category chip, the chosen bank
// item and the learner's own text, and the practice card's inputs that follow from them. Two category
// names stand apart: "Tất cả" (every item) and "Tự nhập" (own-text mode: the card practises the typed
// text, trimmed of spaces and tabs, as both its written form and its reading, with no meaning, tip or
// pitch number). Any other name lists the bank's items of that category, in bank order. The own text is
// kept as typed, and practised only when it is Japanese (kana, kanji, the long-vowel and iteration
// marks, with the punctuation and blanks of Japanese text: JapaneseText) of at most kOwnTextLimit
// characters (a phrase whose graph and morae fit the card); a longer one is told so, never cut.
// Invariants: `selected` is always an item of the bank; the own text survives every category change.
// Thread safety: none (a screen's state on the main actor).

#include <optional>
#include <string>
#include <vector>

#include "pronunciation/PracticeBank.h"

namespace velmarin {

struct PracticeCardInputs {
    std::string kanji{};
    std::string kana{};
    std::string meaning{};
    std::optional<std::string> tip{};
    std::optional<int> pitchNumber{};
    bool ownText = false;  // the card then shows a field bound to the screen's own text
    // Why the target cannot be practised (an empty own text, one that is not Japanese): the card then
    // gives no pitch verdict and nothing to record or hear, and shows this instead.
    std::optional<std::string> notice{};

    friend bool operator==(const PracticeCardInputs&, const PracticeCardInputs&) = default;
};

class PronunciationSelection {
public:
    static constexpr const char* kAll = "Tất cả";
    static constexpr const char* kOwnText = "Tự nhập";
    static constexpr std::size_t kOwnTextLimit = 16;  // user-perceived characters of the trimmed text
    static constexpr const char* kEmptyOwnText = "Nhập kana hoặc từ tiếng Nhật để luyện phát âm.";
    static constexpr const char* kNotJapanese = "Chỉ luyện được chữ tiếng Nhật (hiragana, katakana, kanji).";
    // An own text of `count` characters, past kOwnTextLimit.
    static std::string tooLongNotice(std::size_t count);

    PronunciationSelection();

    const std::string& category() const { return category_; }
    const PracticeItem& selected() const { return selected_; }
    const std::string& customText() const { return customText_; }
    bool ownTextMode() const { return category_ == kOwnText; }

    // The items of the item row, in bank order ("Tự nhập" matches none).
    std::vector<PracticeItem> filtered() const;
    std::string targetKana() const;
    std::string targetKanji() const;
    PracticeCardInputs cardInputs() const;
    // Why the own text cannot be practised, in Vietnamese; none when it can.
    std::optional<std::string> ownTextNotice() const;

    // "Tất cả" selects the bank's first item, another category its first item (kept when it has none);
    // "Tự nhập" keeps the selection, which own-text mode does not show.
    void chooseCategory(const std::string& category);
    void chooseItem(const PracticeItem& item) { selected_ = item; }
    void setCustomText(std::string text) { customText_ = std::move(text); }

private:
    std::string category_ = kAll;
    PracticeItem selected_;
    std::string customText_;
};

}  // namespace velmarin
