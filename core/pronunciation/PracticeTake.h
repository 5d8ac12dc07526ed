#pragma once
// PracticeTake: what the practice card keeps of the learner's takes: the level history of the running
// take (oldest first, at most 60, so the waveform never draws more bars however long the take) and the
// score of the last take that left a transcript. The card forwards the recogniser's changes here:
// the learner asking for a take, and a take beginning, clear both; a take ending scores its transcript as the recogniser gave it, with the
// take's peak level, unless the transcript has no characters at all (one of spaces is scored); the
// punctuation of the target and of the transcript is left out of the score (spokenPart). Levels
// count only while recording. Inputs that change later (another item) leave the result alone.
// Thread safety: none (a card's state on the main actor).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pronunciation/SpeechEvaluationResult.h"

namespace velmarin {

class PracticeTake {
public:
    static constexpr std::size_t kMaxLevels = 60;

    const std::optional<SpeechEvaluationResult>& result() const { return result_; }
    const std::vector<double>& levels() const { return levels_; }

    // The recogniser's `isRecording` became `recording`; on the end of a take, `transcript` and
    // `peakLevel` are what it holds then and `targetKana` is the card's reading.
    void recordingChanged(bool recording, std::string_view targetKana, std::string_view transcript, double peakLevel);
    // The learner asked for a take (it may yet be refused): the last score is left behind.
    void attempted();
    // The recogniser's `level` changed to `level`; `recording` is its `isRecording` at that moment.
    void levelChanged(double level, bool recording);

    // What the listen button speaks: the reading, or the written form when there is no reading.
    static const std::string& listenText(const std::string& kanji, const std::string& kana);

private:
    std::optional<SpeechEvaluationResult> result_;
    std::vector<double> levels_;
};

}  // namespace velmarin
