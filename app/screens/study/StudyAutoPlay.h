#pragma once
// StudyAutoPlay: the study screen's speech and auto-play. Every reveal speaks the card once (its
// reading, or its expression, then its example). Auto-play runs through the queue hands-free: a card
// arriving front up is revealed 0.7 s later, spoken, and skipped (not rated: no review is recorded)
// 0.9 s after its speech ends, or after the fallback delay when the synthesiser never reports the end.
// Timers are never cancelled: each acts only if auto-play is still on and, for the two skip timers,
// the generation counter `autoToken` still holds the value taken when its card's speech began.
// The counter also moves on with every card change (a skip, a rating, a close), so a card's pending
// skip timer can never skip the next card before its learner has seen it.
// Lives in the screen's view state (shared: timers and the synthesiser's callback hold it weakly and
// do nothing once it is gone). Main actor only; the end-of-speech report may come from the
// synthesiser's thread and only posts to the main actor.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/Clock.h"
#include "stores/StudyStore.h"

namespace velmarin {

class JapaneseTTS;

class StudyAutoPlay : public std::enable_shared_from_this<StudyAutoPlay> {
public:
    static constexpr std::chrono::milliseconds kRevealDelay{700};
    static constexpr std::chrono::milliseconds kSkipDelay{900};

    // tts: none says nothing (auto-play then moves on by its fallback timer).
    static std::shared_ptr<StudyAutoPlay> make(StudyStore* store, JapaneseTTS* tts = nullptr);

    bool autoPlay() const { return autoPlay_; }
    std::uint64_t autoToken() const { return autoToken_; }

    // The auto-play button.
    void toggleAuto();
    // Off, with every pending timer stale and speech cut off.
    void stopAuto();
    void speakCurrentCard();
    // The speech part of the screen's phase handler (the turn of the card is the view's).
    void phaseChanged(const StudyStore::Phase& now);
    // The reviewing view left the screen: speech stops and auto-play is off.
    void disappeared();

    // 90 ms a character (grapheme) of all the texts plus 1.5 s, within 4.5 s to 20 s.
    static std::chrono::milliseconds fallbackDelay(const std::vector<std::string>& texts);

private:
    StudyAutoPlay(StudyStore* store, JapaneseTTS* tts) : store_(store), tts_(tts) {}
    void startAutoReveal();
    void silence();  // speech cut off, its end no longer awaited
    void startSkipTimer(runtime::Duration delay, std::uint64_t token);

    StudyStore* store_;
    JapaneseTTS* tts_;
    bool autoPlay_ = false;
    std::uint64_t autoToken_ = 0;
};

}  // namespace velmarin
