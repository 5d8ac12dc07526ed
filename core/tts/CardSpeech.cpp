/*
 * Builds what is spoken for a card: the reading, or the expression when the reading is empty, with
 * each "・" read as a space, then the non-empty Japanese example if asked.
 */
#include "tts/CardSpeech.h"

#include <string_view>

namespace velmarin {

std::vector<std::string> spokenTexts(const Card& card, bool withExample) {
    constexpr std::string_view kMiddleDot = "・";
    const std::string& written = card.reading.empty() ? card.expression : card.reading;
    std::string word;
    for (std::size_t i = 0; i < written.size();) {
        // Matches the dot's bytes as a whole, so "ア・イ" becomes "ア イ".
        if (written.compare(i, kMiddleDot.size(), kMiddleDot) == 0) {
            word += ' ';
            i += kMiddleDot.size();
        } else {
            word += written[i++];
        }
    }
    std::vector<std::string> texts{std::move(word)};
    if (withExample && card.exampleJa && !card.exampleJa->empty()) texts.push_back(*card.exampleJa);
    return texts;
}

}  // namespace velmarin
