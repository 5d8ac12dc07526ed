#pragma once
// FocusPlayer: the state and rules of the hands-free player over a lesson's deck. It shows one card at
// a time, speaks it (the reading, else the expression, then the example when `readExample` is on) and
// moves on by itself: 0.5 s after the speech of a card ends, or every eighth tick of its 0.5 s ticker
// while the sound is off. At the end of the deck it starts again at the first card when looping and
// playing, else it finishes. A press held on the card (the hold) keeps it there: the ticker stops
// counting, an advance that comes due waits for the release, and steps by hand land without speaking.
// The screen (LessonFocusView) draws it and forwards its controls, gestures and keys; tests drive it
// without a view.
//
// Invariants: `index` stays within 0 … max(0, cards − 1); `finished` only while not `playing`.
// Speech: through the JapaneseTTS it was given (none: it speaks nothing and no end of speech ever
// comes, so only muted play moves on). appear() sets the synthesiser's end-of-speech callback;
// disappear() clears it, stops play and speech and the ticker. Every end of speech starts a 0.5 s wait
// of its own on the main actor's clock; waits are never cancelled by a move made by hand, and each
// reads `playing` and the hold when it ends.
//
// Lifetime: the screen holds it in a shared_ptr. The end-of-speech callback (called on the
// synthesiser's thread) only posts to the main actor, and it and every wait hold the player weakly: a
// player whose screen is gone is never touched. Thread safety: main actor only.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "models/Card.h"
#include "runtime/RepeatingTimer.h"
#include "runtime/RunLoop.h"
#include "ui/View.h"

namespace velmarin {

class JapaneseTTS;

class FocusPlayer : public std::enable_shared_from_this<FocusPlayer> {
public:
    static constexpr std::chrono::milliseconds kTickInterval{500};
    static constexpr std::chrono::milliseconds kSpeechGap{500};  // after the end of speech
    static constexpr double kSilentAdvance = 4.0;                // seconds of muted play per card

    static std::shared_ptr<FocusPlayer> make(std::vector<Card> cards, JapaneseTTS* tts);
    ~FocusPlayer();
    FocusPlayer(const FocusPlayer&) = delete;
    FocusPlayer& operator=(const FocusPlayer&) = delete;

    // --- State -------------------------------------------------------------------------------------
    const std::vector<Card>& cards() const { return cards_; }
    std::size_t index() const { return index_; }
    bool playing() const { return playing_; }
    bool finished() const { return finished_; }
    bool loop() const { return loop_; }
    bool readExample() const { return readExample_; }
    bool muted() const { return muted_; }
    bool holdPaused() const { return holdPaused_; }
    double silentElapsed() const { return silentElapsed_; }
    const Card* current() const { return index_ < cards_.size() ? &cards_[index_] : nullptr; }
    // The header's progress: the position, or the deck size once finished, over the deck size.
    std::string progressText() const;

    // --- Operations --------------------------------------------------------------------------------
    void speakCurrent();  // also the tap on the card
    void advance();       // next
    void back();          // previous
    void togglePlay();    // play or pause, and the space key
    void toggleMute();
    void toggleLoop() { loop_ = !loop_; }
    void toggleReadExample() { readExample_ = !readExample_; }
    void restart();              // "Nghe lại cả bài"
    void setHold(bool pressing);  // the card's long press, every change of its pressing state
    void tick();                 // one firing of the ticker
    // A key while the screen has focus; answers whether it was one of the player's keys.
    bool handleKey(const std::string& key, ui::KeyPhase phase);

    // The screen's presence: the synthesiser's callback and the ticker.
    void appear();
    void disappear();

private:
    FocusPlayer(std::vector<Card> cards, JapaneseTTS* tts);
    void speechEnded();  // on the main actor, once per end of a sequence
    void waitEnded();
    void stopSpeech();

    const std::vector<Card> cards_;
    JapaneseTTS* const tts_;
    runtime::RepeatingTimer ticker_;  // owned: it stops with the player, so its firings may reach `this`

    // Main actor only.
    std::size_t index_ = 0;
    bool playing_ = false;
    bool finished_ = false;
    bool loop_ = false;
    bool readExample_ = true;
    bool muted_ = false;
    bool holdPaused_ = false;
    bool pendingAdvance_ = false;
    double silentElapsed_ = 0;
    std::vector<runtime::TimerHandle> waits_;
};

}  // namespace velmarin
