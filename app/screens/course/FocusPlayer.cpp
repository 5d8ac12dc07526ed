/*
 * Carries out the player's rules on the state the header declares: each operation updates the
 * position, play, hold and silent count, then decides whether to speak the current card. Two
 * automatic paths lead to advance(). The first is tick(), counting muted time. The second is the
 * end-of-speech chain: the callback set in appear() posts speechEnded(), which schedules a timed
 * wait, and that wait calls waitEnded(). Every path that speaks goes through speakCurrent(), so
 * mute and a missing synthesiser are checked in one place.
 */
#include "screens/course/FocusPlayer.h"

#include "runtime/MainActor.h"
#include "tts/CardSpeech.h"
#include "tts/JapaneseTTS.h"

namespace velmarin {

// The constructor is private, so std::make_shared cannot reach it and a plain new is wrapped
// instead. Shared ownership is what lets weak_from_this() work in appear() and speechEnded().
std::shared_ptr<FocusPlayer> FocusPlayer::make(std::vector<Card> cards, JapaneseTTS* tts) {
    return std::shared_ptr<FocusPlayer>(new FocusPlayer(std::move(cards), tts));
}

// The ticker's closure captures this. It is built here but only starts firing in appear().
FocusPlayer::FocusPlayer(std::vector<Card> cards, JapaneseTTS* tts)
    : cards_(std::move(cards)), tts_(tts), ticker_(kTickInterval, [this](runtime::ContinuousTime) { tick(); }) {}

// Stops any wait still pending, so none fires into a player being destroyed.
FocusPlayer::~FocusPlayer() {
    for (const auto& wait : waits_) wait.cancel();
}

std::string FocusPlayer::progressText() const {
    // With 5 cards at index 2 this gives "3/5"; once finished it gives "5/5" whatever the index.
    const std::size_t position = finished_ ? cards_.size() : index_ + 1;
    return std::to_string(position) + "/" + std::to_string(cards_.size());
}

void FocusPlayer::speakCurrent() {
    // When nothing is spoken, no end of speech follows, so only the muted tick can move the deck
    // on.
    if (muted_ || !tts_) return;
    const Card* card = current();
    if (!card) return;
    // readExample_ decides whether the example is part of the texts, which are spoken as one
    // sequence.
    tts_->speakSequence(spokenTexts(*card, readExample_));
}

void FocusPlayer::stopSpeech() {
    if (tts_) tts_->stop();
}

// Both resets are needed. The next card gets a full silent count, and an advance held back for the
// hold's release cannot fire a second time.
void FocusPlayer::advance() {
    silentElapsed_ = 0;
    pendingAdvance_ = false;
    // With 3 cards: index 1 goes to 2. At index 2 it wraps to 0 only when looping and playing;
    // otherwise the deck finishes, even when the step was made by hand while paused.
    if (index_ + 1 < cards_.size()) {
        ++index_;
        if (playing_ && !holdPaused_) speakCurrent();
    } else if (loop_ && playing_) {
        // The loop restart speaks the first card even under a hold.
        index_ = 0;
        speakCurrent();
    } else {
        finished_ = true;
        playing_ = false;
        stopSpeech();
    }
}

void FocusPlayer::back() {
    // Also covers an empty deck, where the index is 0.
    if (index_ < 1) return;
    --index_;
    // Stepping back from the finish state returns to the cards, paused.
    finished_ = false;
    silentElapsed_ = 0;
    pendingAdvance_ = false;
    if (playing_ && !holdPaused_) speakCurrent();
}

void FocusPlayer::togglePlay() {
    playing_ = !playing_;
    if (playing_) {
        // The index is kept, so play resumes on the card where it stopped.
        finished_ = false;
        silentElapsed_ = 0;
        pendingAdvance_ = false;
        speakCurrent();  // after the end of the deck this plays the last card again
    } else {
        stopSpeech();
    }
}

void FocusPlayer::toggleMute() {
    // Unmuting while paused or held only flips the flag; speech returns with the next spoken card.
    muted_ = !muted_;
    if (muted_) {
        stopSpeech();  // the silent count keeps what it had
    } else if (playing_ && !holdPaused_) {
        silentElapsed_ = 0;
        speakCurrent();
    }
}

void FocusPlayer::restart() {
    // Called from the finish state, where playing is false, so togglePlay() turns play on and
    // speaks the first card.
    index_ = 0;
    finished_ = false;
    togglePlay();
}

void FocusPlayer::setHold(bool pressing) {
    holdPaused_ = pressing;
    // A press only records the hold. A release carries out the advance that came due during it,
    // but only if play is still on.
    if (pressing || !pendingAdvance_) return;
    pendingAdvance_ = false;
    if (playing_) advance();
}

void FocusPlayer::tick() {
    // kTickInterval.count() / 1000 turns 500 ms into 0.5 s, so kSilentAdvance of 4.0 takes 8
    // counted ticks.
    if (playing_ && !holdPaused_ && muted_) silentElapsed_ += static_cast<double>(kTickInterval.count()) / 1000;
    if (silentElapsed_ >= kSilentAdvance) {
        silentElapsed_ = 0;
        advance();
    }
}

void FocusPlayer::speechEnded() {
    // Finished waits are pruned first, so the list does not grow with every card spoken.
    std::erase_if(waits_, [](const runtime::TimerHandle& wait) { return !wait.isActive(); });
    waits_.push_back(runtime::MainActor::after(kSpeechGap, [weak = weak_from_this()] {
        if (auto self = weak.lock()) self->waitEnded();
    }));
}

void FocusPlayer::waitEnded() {
    // A wait that ends after a pause does nothing. Under a hold it only marks the advance as
    // pending for setHold().
    if (!playing_) return;
    if (holdPaused_) pendingAdvance_ = true;
    else advance();
}

void FocusPlayer::appear() {
    // Without a synthesiser only the ticker starts.
    if (tts_)
        tts_->setOnSequenceEnd([weak = weak_from_this()] {
            // The synthesiser's thread: the player is reached on the main actor only.
            runtime::MainActor::post([weak] {
                if (auto self = weak.lock()) self->speechEnded();
            });
        });
    ticker_.start();
}

void FocusPlayer::disappear() {
    // Any wait still scheduled will find play off and do nothing.
    playing_ = false;
    ticker_.stop();
    if (!tts_) return;
    tts_->setOnSequenceEnd(nullptr);
    tts_->stop();
}

bool FocusPlayer::handleKey(const std::string& key, ui::KeyPhase phase) {
    // The letters act on down and repeat. An up is left for others.
    if (key == "l" || key == "e" || key == "m") {
        if (phase == ui::KeyPhase::up) return false;
        // Held down, a letter flips its setting again with every repeat.
        if (key == "l") toggleLoop();
        else if (key == "e") toggleReadExample();
        else toggleMute();
        return true;
    }
    // The other keys act only on their first down.
    if (phase != ui::KeyPhase::down) return false;
    if (key == "space") togglePlay();
    else if (key == "rightArrow") advance();
    else if (key == "leftArrow") back();
    else return false;
    return true;
}

}  // namespace velmarin
