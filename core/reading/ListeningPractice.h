#pragma once
// ListeningPractice: one listening passage as its screen holds it: the option picked (one pick per
// visit, final), the script card shown or not, and `playing`, which picks the play button's label and
// what its next tap does.
//   togglePlay(): flips `playing`; now on, the whole script is spoken from its start at the standard
//   rate; now off, the speech stops. Nothing turns it off when the script has been read to its end: the
//   button still says "Dừng" and the next tap only turns it back.
//   pick(i): the first pick only: picked = i, the speech stops, `playing` off, the script shown.
//   leave(): stops the speech.
// Nothing is stored or sent.
// Thread safety: main actor only.

#include <cstdint>
#include <optional>

#include "api/ReadingDTOs.h"

namespace velmarin {

class JapaneseTTS;

class ListeningPractice {
public:
    ListeningPractice(ListeningPassageDTO passage, JapaneseTTS* voice);

    const ListeningPassageDTO& passage() const { return passage_; }
    std::optional<std::int64_t> picked() const { return picked_; }
    bool showScript() const { return showScript_; }
    bool playing() const { return playing_; }
    // After a pick, when the passage explains its answer.
    bool showsExplanation() const { return picked_ && !passage_.explanationVi.empty(); }

    void togglePlay();
    void toggleScript() { showScript_ = !showScript_; }
    void pick(std::int64_t option);
    void leave();

private:
    ListeningPassageDTO passage_;
    JapaneseTTS* voice_;
    std::optional<std::int64_t> picked_;
    bool showScript_ = false;
    bool playing_ = false;
};

}  // namespace velmarin
