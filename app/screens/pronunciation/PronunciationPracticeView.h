#pragma once
// PronunciationPracticeView: the card on which the learner practises one target: the word with its
// pitch-accent analysis and graph, a model reading, the record button driving the card's own Japanese
// speech recogniser with the take's level bars, and the last scored take (ring, four bars, what was
// heard, one chip per mora, the correction tips). The screen rebuilds the inputs at will; the card keeps
// its recogniser and its PracticeTake (levels, last result) while it stays in place, so another item
// leaves the last score showing until the learner next taps record (a take refused by a denied
// microphone clears it too, so a score never stands under another word). The analysis and the tips are worked out
// afresh each render. A take that is running when the card goes is not stopped by the card; the
// recogniser releases its capture when it is freed. Reads the JapaneseTTS (optional) and what the
// recogniser needs from the environment. Main actor only.

#include <memory>
#include <optional>
#include <string>

#include "pronunciation/PitchAccent.h"
#include "pronunciation/PracticeTake.h"
#include "pronunciation/SpeechEvaluationResult.h"
#include "shell/ScreenLifetime.h"
#include "ui/Views.h"

namespace velmarin {

class JapaneseSpeechRecognizer;

struct PronunciationPracticeView {
    std::string kanji{};
    std::string kana{};
    std::string meaning{};
    std::optional<std::string> tip{};
    std::optional<int> pitchNumber{};
    std::optional<ui::Binding<std::string>> customText{};
    // Why the target cannot be practised: shown under the own text's field (in place of the pitch verdict
    // and graph for any other target), with the record and listen buttons disabled.
    std::optional<std::string> notice{};

    struct State : ScreenLifetime {
        std::shared_ptr<JapaneseSpeechRecognizer> recognizer;
        PracticeTake take;
    };

    ui::View body(State& s) const;

    // The colour of a grade and of a mora's status (the ring, the letter, the chips).
    static const ui::Color& gradeColor(SpeechEvaluationResult::Grade grade);
    static const ui::Color& statusColor(MoraScore::Status status);

private:
    ui::View targetHeader(const PitchAccentInfo* analysis) const;
    ui::View pitchGraph(const PitchAccentInfo& analysis) const;
    ui::View controls(State& s) const;
    ui::View noticeLabel() const;
    ui::View resultCard(const SpeechEvaluationResult& result) const;
    static ui::View scoreRing(const SpeechEvaluationResult& result);
    static ui::View scoreBar(const std::string& label, int value);
};

}  // namespace velmarin
