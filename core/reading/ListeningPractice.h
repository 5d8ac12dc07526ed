#pragma once
// ListeningPractice: one listening passage as its screen holds it: the option picked (one pick per
// visit, final), the script card shown or not, and `playing`, which picks the play button's label and
// what its next tap does.
//   togglePlay(): flips `playing`; now on, the whole script is spoken from its start at the standard
//   rate; now off, the speech stops. When the script has been spoken to its end (at once where speech
//   is silent, as on a machine without a sound device), `playing` turns off by itself, so the button
//   says "Nghe" again and its next tap reads the script anew.
//   pick(i): the first pick only: picked = i, the speech stops, `playing` off, the script shown.
//   leave(): stops the speech.
// Nothing is stored or sent.
// Speech: through the JapaneseTTS it was given (none: nothing is spoken and no end ever comes). Each
// play sets the synthesiser's end-of-speech callback; the end of a play that was stopped or followed
// by another changes nothing.
// Lifetime: made shared (make()); the callback, called on the synthesiser's thread, only posts to the
// main actor and holds the practice weakly. Thread safety: main actor only.

#include <cstdint>
#include <memory>
#include <optional>

#include "api/ReadingDTOs.h"

namespace velmarin {

class JapaneseTTS;

class ListeningPractice : public std::enable_shared_from_this<ListeningPractice> {
public:
    static std::shared_ptr<ListeningPractice> make(ListeningPassageDTO passage, JapaneseTTS* voice);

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
    ListeningPractice(ListeningPassageDTO passage, JapaneseTTS* voice);
    void scriptEnded(std::uint64_t play);

    ListeningPassageDTO passage_;
    JapaneseTTS* voice_;
    std::optional<std::int64_t> picked_;
    bool showScript_ = false;
    bool playing_ = false;
    std::uint64_t play_ = 0;  // moves on with every start and stop: an old play's end is stale
};

}  // namespace velmarin
