#pragma once
// TimedQuestions: the rules the two timed games (VocabRush, ConjugationBattle) share, one question at a
// time: a bar of 100 that every tick of the game's ticker lowers by the game's step until it empties (a
// timeout); one judgement per question, a tap or that timeout; the combo of right answers in a row and
// their points (100 + 20 × combo), offered to the best score at once; a medium haptic tap per right
// answer and a heavy one per miss; the judged text spoken; the pause after a judgement, which runs
// the game's next step unless the run ended first (a load, a start, the screen going away); and the
// clock held while a sheet covers the game (its lesson picker), so an open question waits for the
// learner with the bar where it stood. What a miss costs and what follows the pause are each game's own.
// Lifetime: owned by its game; the ticker and the pause call back only while it lives (the game holds
// it by value, so a plain pointer to the game in `onTimeout` and `afterPause` is safe).
// Thread safety: main actor only.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "games/GameBestScore.h"
#include "games/GameFeedback.h"
#include "games/GameGeneration.h"
#include "games/GameRandom.h"
#include "games/GameTicker.h"
#include "system/DefaultsStore.h"

namespace velmarin {

class AppModel;

// What a timed game is made with.
struct TimedGameServices {
    std::shared_ptr<AppModel> app;                      // loads; none in the rules' own tests
    std::shared_ptr<platform::DefaultsStore> defaults;  // the best score; none keeps it in memory
    JapaneseTTS* speech = nullptr;                      // none says nothing
    GameRandom random{};
};

class TimedQuestions {
public:
    struct Timing {
        double tickStep;                  // bar units a tick takes
        std::chrono::milliseconds pause;  // a judged question stays on screen this long
    };
    enum class Verdict { right, wrong };

    // `onTimeout` runs when the open question's bar empties unjudged (the game judges it a miss).
    TimedQuestions(Timing timing, std::shared_ptr<platform::DefaultsStore> defaults, std::string bestKey, JapaneseTTS* speech,
                   std::function<void()> onTimeout);
    TimedQuestions(const TimedQuestions&) = delete;
    TimedQuestions& operator=(const TimedQuestions&) = delete;

    const std::optional<std::string>& picked() const { return picked_; }
    double timeLeft() const { return timeLeft_; }
    std::int64_t score() const { return score_; }
    std::int64_t combo() const { return combo_; }
    std::int64_t best() const { return best_.value(); }
    const GameHaptics& haptics() const { return haptics_; }
    bool isTicking() const { return ticker_.isRunning(); }
    bool isPausing() const { return generation_.isPausing(); }
    bool isCovered() const { return covered_; }

    // Ends the running game: its clock stops and its pause never runs.
    void endRun();
    // A new game: the run ended, no points, no combo (the last question's pick stays until one is asked).
    void restart();
    // A new question: nothing picked, the bar full, the clock running (from when the game is uncovered).
    void ask();
    // No question is left: the clock stops.
    void stopClock();
    // A sheet shown over the game, or taken away: the open question's clock stops while it is covered
    // and goes on from where it stood after. The pause after a judgement runs either way; a question it
    // deals waits with a full bar.
    void cover(bool covered);
    // One tick of the open question's bar; an emptied bar is a timeout.
    void tick();
    // The question asked last, judged with the tapped text, or none for a timeout; none once judged
    // already (the game answers whether a question is shown at all). `spoken` is said either way; `afterPause` runs once the pause is over, unless the run ends first.
    std::optional<Verdict> judge(const std::optional<std::string>& picked, const std::string& answer, const std::string& spoken,
                                 std::function<void()> afterPause);

    void rereadBest() { best_.reload(); }
    void silence() const { voice_.stop(); }

private:
    const Timing timing_;
    const GameVoice voice_;
    const std::function<void()> onTimeout_;
    GameBestScore best_;

    // Main actor only.
    std::optional<std::string> picked_;
    double timeLeft_ = 100;
    std::int64_t score_ = 0;
    std::int64_t combo_ = 0;
    bool open_ = false;  // a question asked and not judged, in a run not ended: its clock runs unless covered
    bool covered_ = false;
    GameHaptics haptics_;
    // Last: they end before the state their callbacks touch.
    GameGeneration generation_;
    GameTicker ticker_;
};

}  // namespace velmarin
