/*
 * Keeps a card's level history and last score, fed by the recogniser's state changes. The score
 * comes from SpeechScorer, applied to the spoken part of the target and of the transcript.
 */
#include "pronunciation/PracticeTake.h"

#include "pronunciation/JapaneseText.h"
#include "pronunciation/SpeechScorer.h"

namespace velmarin {

void PracticeTake::recordingChanged(bool recording, std::string_view targetKana, std::string_view transcript,
                                    double peakLevel) {
    if (recording) {
        result_.reset();
        levels_.clear();
        return;
    }
    // An empty transcript keeps the result that was cleared when the take began.
    if (transcript.empty()) return;
    // Punctuation is written, not said: neither the target's nor any the recogniser wrote is scored.
    result_ = SpeechScorer::evaluate(spokenPart(targetKana), spokenPart(transcript), peakLevel);
}

void PracticeTake::attempted() {
    result_.reset();
    levels_.clear();
}

void PracticeTake::levelChanged(double level, bool recording) {
    if (!recording) return;
    levels_.push_back(level);
    // Drops the oldest level, so at most kMaxLevels remain.
    if (levels_.size() > kMaxLevels) levels_.erase(levels_.begin());
}

const std::string& PracticeTake::listenText(const std::string& kanji, const std::string& kana) {
    // Returns a reference to one of its arguments, so it is valid only while they live.
    return kana.empty() ? kanji : kana;
}

}  // namespace velmarin
