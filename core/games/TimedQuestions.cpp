/*
 * Carries out the timed games' shared question rules. ask opens a question and starts the ticker
 * unless the game is covered. Each tick lowers the bar and calls onTimeout at zero. judge records
 * the single pick, stops the clock, scores it and schedules the pause through the generation.
 * endRun and restart advance the generation, so a pending pause is dropped.
 */
#include "games/TimedQuestions.h"

namespace velmarin {

// The ticker's callback captures this, and ticker_ is declared last, so it is built after and
// destroyed before the state tick reads.
TimedQuestions::TimedQuestions(Timing timing, std::shared_ptr<platform::DefaultsStore> defaults, std::string bestKey,
                               JapaneseTTS* speech, std::function<void()> onTimeout)
    : timing_(timing),
      voice_(speech),
      onTimeout_(std::move(onTimeout)),
      best_(std::move(defaults), std::move(bestKey)),
      ticker_([this] { tick(); }) {}

void TimedQuestions::endRun() {
    stopClock();
    // Advancing the generation drops the pause scheduled by judge, so afterPause never runs for an
    // ended run.
    generation_.advance();
}

void TimedQuestions::restart() {
    endRun();
    score_ = 0;
    combo_ = 0;
}

void TimedQuestions::ask() {
    picked_.reset();
    timeLeft_ = 100;
    open_ = true;
    // A covered question stays open with a full bar; because open_ is set here, cover(false)
    // starts the ticker later.
    if (!covered_) ticker_.start();
}

void TimedQuestions::stopClock() {
    open_ = false;
    ticker_.stop();
}

void TimedQuestions::cover(bool covered) {
    covered_ = covered;
    // Resuming checks open_, so no clock starts when no question is open or it is judged;
    // isRunning avoids a second start.
    if (covered_)
        ticker_.stop();
    else if (open_ && !ticker_.isRunning())
        ticker_.start();
}

void TimedQuestions::tick() {
    if (picked_) return;
    timeLeft_ -= timing_.tickStep;
    // With a step of 2.5 the bar reaches 0 on the 40th tick, and onTimeout fires; the game's judge
    // then stops the clock.
    if (timeLeft_ <= 0) onTimeout_();
}

std::optional<TimedQuestions::Verdict> TimedQuestions::judge(const std::optional<std::string>& picked, const std::string& answer,
                                                             const std::string& spoken, std::function<void()> afterPause) {
    if (picked_) return std::nullopt;
    // A timeout is stored as an empty string, so picked_ is set either way and later taps and
    // ticks are ignored.
    picked_ = picked.value_or("");
    stopClock();
    voice_.speak(spoken);
    Verdict verdict = Verdict::wrong;
    if (picked && sameAnswerText(*picked, answer)) {
        // The combo rises before the points are taken, so the first right answer scores
        // gamePoints(1).
        ++combo_;
        score_ += gamePoints(combo_);
        best_.offer(score_);
        haptics_.tapMedium();
        verdict = Verdict::right;
    } else {
        combo_ = 0;
        haptics_.tapHeavy();
    }
    generation_.pause(timing_.pause, std::move(afterPause));
    return verdict;
}

}  // namespace velmarin
