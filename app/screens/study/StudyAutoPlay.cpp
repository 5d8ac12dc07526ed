/*
 * Drives speech and hands-free advancing for the study screen from the store's phase changes.
 * phaseChanged is the entry point: a revealed card goes to speakCurrentCard, and a new front-up
 * card bumps autoToken_ and, when auto-play is on, schedules startAutoReveal. With auto-play on,
 * speakCurrentCard takes a fresh token and arms two skip timers, one at the end of speech and one
 * fallback. Every timer holds the object weakly and checks autoPlay_ (and, for skips, the token)
 * before touching store_.
 */
#include "screens/study/StudyAutoPlay.h"

#include <algorithm>

#include "runtime/MainActor.h"
#include "system/Graphemes.h"
#include "tts/CardSpeech.h"
#include "tts/JapaneseTTS.h"

namespace velmarin {

std::shared_ptr<StudyAutoPlay> StudyAutoPlay::make(StudyStore* store, JapaneseTTS* tts) {
    // The constructor is private, so make is the only way to build one; the object must be owned
    // by a shared_ptr for weak_from_this to work.
    return std::shared_ptr<StudyAutoPlay>(new StudyAutoPlay(store, tts));
}

std::chrono::milliseconds StudyAutoPlay::fallbackDelay(const std::vector<std::string>& texts) {
    std::size_t characters = 0;
    for (const auto& text : texts) characters += platform::countGraphemes(text);
    const auto n = static_cast<std::int64_t>(characters);
    // 20 graphemes give 20 × 90 + 1500 = 3300 ms, raised to 4500. 300 graphemes give 28500 ms,
    // capped at 20000.
    return std::chrono::milliseconds(std::clamp<std::int64_t>(n * 90 + 1500, 4500, 20000));
}

void StudyAutoPlay::toggleAuto() {
    autoPlay_ = !autoPlay_;
    if (!autoPlay_) {
        stopAuto();
        return;
    }
    // The new token makes any timers from an earlier run stale.
    ++autoToken_;
    using Phase = StudyStore::Phase;
    const Phase phase = store_->phase();
    // A card already showing its answer is spoken now. A front-up card is revealed instead, and
    // the phase handler then speaks it.
    if (phase == Phase::reviewing(Phase::Side::answer)) speakCurrentCard();
    else if (phase == Phase::reviewing(Phase::Side::question)) store_->reveal();  // the phase handler speaks it
}

void StudyAutoPlay::stopAuto() {
    autoPlay_ = false;
    ++autoToken_;
    silence();
}

void StudyAutoPlay::disappeared() {
    silence();
    // The token is left as is; pending skip timers still stop at their autoPlay_ check.
    autoPlay_ = false;
}

void StudyAutoPlay::silence() {
    if (!tts_) return;
    // The end callback is cleared before stopping, so the cut-off sequence cannot arm a skip.
    tts_->setOnSequenceEnd(nullptr);
    tts_->stop();
}

void StudyAutoPlay::speakCurrentCard() {
    const Card* card = store_->current();
    if (!card) return;
    const std::vector<std::string> texts = spokenTexts(*card, true);
    // Manual speech clears any auto-play end callback, so a leftover one cannot skip this card.
    if (!autoPlay_) {
        if (!tts_) return;
        tts_->setOnSequenceEnd(nullptr);
        tts_->speakSequence(texts);
        return;
    }
    // Both skip timers share this token. Whichever fires first skips the card, the resulting phase
    // change bumps the token, and the other timer then does nothing.
    const std::uint64_t token = ++autoToken_;
    if (tts_) {
        tts_->setOnSequenceEnd([weak = weak_from_this(), token] {
            // The end report may arrive off the main actor, so it only posts the timer start
            // there.
            runtime::MainActor::post([weak, token] {
                if (auto self = weak.lock()) self->startSkipTimer(kSkipDelay, token);
            });
        });
        tts_->speakSequence(texts);
    }
    // The fallback is armed even without a synthesiser, so auto-play still moves on in silence.
    startSkipTimer(fallbackDelay(texts), token);
}

void StudyAutoPlay::phaseChanged(const StudyStore::Phase& now) {
    switch (now.kind) {
        case StudyStore::Phase::Kind::idle:
            ++autoToken_;  // closed: the last card's timers retire
            return;
        case StudyStore::Phase::Kind::summary:
            stopAuto();
            return;
        case StudyStore::Phase::Kind::reviewing:
            if (now.revealed) {
                speakCurrentCard();
                return;
            }
            ++autoToken_;  // a new card: the last one's timers retire
            if (autoPlay_) startAutoReveal();
            return;
    }
}

void StudyAutoPlay::startAutoReveal() {
    runtime::MainActor::after(kRevealDelay, [weak = weak_from_this()] {
        auto self = weak.lock();
        using Phase = StudyStore::Phase;
        // Nothing happens if auto-play went off or the card is no longer front up, for example
        // after the learner revealed it by hand.
        if (!self || !self->autoPlay_ || self->store_->phase() != Phase::reviewing(Phase::Side::question)) return;
        self->store_->reveal();
    });
}

void StudyAutoPlay::startSkipTimer(runtime::Duration delay, std::uint64_t token) {
    runtime::MainActor::after(delay, [weak = weak_from_this(), token] {
        auto self = weak.lock();
        // The token must still be the one taken when this card's speech began; any card change
        // since has moved it on.
        if (!self || !self->autoPlay_ || self->autoToken_ != token) return;
        self->store_->skip();
    });
}

}  // namespace velmarin
