#pragma once
// PassageReading: one reading passage as the reader holds it: the translation shown or not, the look-up
// sheet presented or not, and the learner's answers, by question number, to the option picked.
// The first pick of a question is its answer: later picks change nothing. The passage is finished once
// every question has an answer (at once for a passage without questions); it scores the answers equal
// to their question's answerIndex (one outside the options is never right).
// Speech goes through the injected synthesiser (none: silent): the whole Japanese text at the standard
// rate, each time from its start; leaving the screen stops it. Nothing is stored or sent.
// Thread safety: main actor only.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "api/ReadingDTOs.h"

namespace velmarin {

class JapaneseTTS;

class PassageReading {
public:
    PassageReading(ReadingPassageDTO passage, JapaneseTTS* voice);

    const ReadingPassageDTO& passage() const { return passage_; }

    bool showVi = false;
    bool showAnnotate = false;

    std::optional<std::int64_t> picked(std::int64_t qNo) const;
    void pick(std::int64_t qNo, std::int64_t option);
    std::int64_t correctCount() const;
    bool finished() const { return answers_.size() == passage_.questions.size(); }
    // "Đúng <c>/<n> câu".
    std::string scoreLine() const;

    void speak();
    void leave();

private:
    ReadingPassageDTO passage_;
    JapaneseTTS* voice_;
    std::map<std::int64_t, std::int64_t> answers_;
};

}  // namespace velmarin
