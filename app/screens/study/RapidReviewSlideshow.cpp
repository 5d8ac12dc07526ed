/*
 * Runs a timed slideshow over cards. loadCards or restart fill cards_ from preset cards, a picked
 * lesson deck or the due queue, kept by kind. tick, fed continuous timestamps, adds up time on the
 * current card, reveals it at kRevealFraction when auto-flip is on, and advances after a full
 * interval. Every card change goes through onCardChange, which resets the clock and the reveal,
 * updates the activity and speaks unless muted. Services::live reaches AppModel through a weak
 * pointer, locking it for each call.
 */
#include "screens/study/RapidReviewSlideshow.h"

#include <algorithm>
#include <cmath>

#include "appmodel/AppModel.h"
#include "appmodel/MarkRecorder.h"
#include "models/CurrentTime.h"
#include "models/JLPTLevel.h"
#include "passive/RapidReviewActivity.h"
#include "runtime/MainActor.h"
#include "stores/ReviewCache.h"
#include "stores/StudyStore.h"
#include "tts/JapaneseTTS.h"
#include "ui/Views.h"

namespace velmarin {

using ui::Animation;
using ui::withAnimation;

// Reached only for a value outside the three enumerators.
std::string_view RapidReviewSlideshow::rawValue(KindFilter filter) {
    switch (filter) {
        case KindFilter::all: return "all";
        case KindFilter::vocab: return "vocab";
        case KindFilter::kanji: return "kanji";
    }
    return "vocab";
}

std::string_view RapidReviewSlideshow::label(KindFilter filter) {
    switch (filter) {
        case KindFilter::all: return "Tất cả";
        case KindFilter::vocab: return "Từ vựng";
        case KindFilter::kanji: return "Kanji";
    }
    return "Từ vựng";
}

bool RapidReviewSlideshow::keeps(KindFilter filter, CardKind kind) {
    switch (filter) {
        // "all" keeps every kind except grammar.
        case KindFilter::all: return kind != CardKind::grammar;
        case KindFilter::vocab: return kind == CardKind::vocab;
        case KindFilter::kanji: return kind == CardKind::kanji;
    }
    return false;
}

// E.g. 0, -3, NaN or infinity become kDefaultInterval; 2.5 stays 2.5.
double RapidReviewSlideshow::sanitizedInterval(double stored) {
    // Zero or less would run a card per event (20 a second) and divide the bar and ring by zero.
    return std::isfinite(stored) && stored > 0 ? stored : kDefaultInterval;
}

RapidReviewSlideshow::RapidReviewSlideshow(Services services, std::optional<std::vector<Card>> presetCards,
                                           std::optional<std::string> presetTitle)
    : services_(std::move(services)), presetCards_(std::move(presetCards)), presetTitle_(std::move(presetTitle)) {
    // A stored tempo is sanitized like a chosen one, so a bad stored value never reaches the
    // clock.
    if (services_.defaults && services_.defaults->contains(kIntervalKey))
        interval_ = sanitizedInterval(services_.defaults->number(kIntervalKey));
}

RapidReviewSlideshow::~RapidReviewSlideshow() {
    // Cancels pending badge timers so none fires after the slideshow is gone.
    for (const auto& timer : badgeTimers_) timer.cancel();
}

// A preset title wins, then a lesson title, then the level with the filter's label, e.g. "JLPT
// <level> · Kanji".
std::string RapidReviewSlideshow::deckTitle() const {
    if (presetTitle_) return *presetTitle_;
    if (lessonDeckTitle_) return *lessonDeckTitle_;
    return "JLPT " + services_.selectedLevel() + " · " + std::string(label(kindFilter_));
}

// Fraction of the card's time used, clamped to 0...1; interval_ is kept positive, so the division
// is defined.
double RapidReviewSlideshow::progress() const { return std::clamp(elapsed() / interval_, 0.0, 1.0); }

runtime::Duration RapidReviewSlideshow::ofInterval(double fraction) const {
    // Beyond a billion seconds a card never ends anyway; the cap keeps the nanoseconds in range.
    const double seconds = std::min(fraction * interval_, 1e9);
    // E.g. half of a 4-second interval is 2 s, which is 2,000,000,000 ns.
    return runtime::Duration(std::llround(seconds * 1e9));
}

runtime::Task<void> RapidReviewSlideshow::loadCards(runtime::CancellationToken token) {
    auto self = shared_from_this();  // the load may outlive the screen's hold on it
    // Waits for the deck only with no preset and no due cards; if the wait is cancelled, loading_
    // stays true and no cards are applied.
    if (!presetCards_ && services_.dueCards().empty()) {
        auto load = services_.loadDeck();
        co_await load;
        if (token.isCancelled()) co_return;
    }
    applyFilter();
    loading_ = false;
    // Showing the screen again on a finished pass keeps the finish view, and it stays silent.
    if (cards_.empty() || finished_) co_return;
    index_ = 0;
    onCardChange(true);
    playing_ = true;
    syncActivity();  // the update inside onCardChange still said paused
}

void RapidReviewSlideshow::applyFilter() {
    if (presetCards_) {
        cards_ = *presetCards_;
        return;
    }
    // Copied, so later changes to the due queue do not alter the pass in progress.
    const std::vector<Card> source = pickedDeck_ ? *pickedDeck_ : services_.dueCards();
    cards_.clear();
    for (const Card& card : source)
        if (keeps(kindFilter_, card.kind)) cards_.push_back(card);
}

void RapidReviewSlideshow::restart() {
    applyFilter();
    index_ = 0;
    revealed_ = false;
    finished_ = false;
    elapsed_ = runtime::Duration::zero();
    // Cleared so the first tick after the restart adds zero, not the time since the last tick.
    lastTick_.reset();
    onCardChange(!cards_.empty());
    playing_ = !cards_.empty();
    if (playing_) syncActivity();
}

void RapidReviewSlideshow::tick(runtime::ContinuousTime now) {
    // Every pause clears lastTick_, so time spent paused is not counted when play resumes.
    if (!playing_ || holdPaused_ || finished_ || !current()) {
        lastTick_.reset();
        return;
    }
    const runtime::Duration dt = lastTick_ ? now - *lastTick_ : runtime::Duration::zero();
    lastTick_ = now;
    elapsed_ += dt;
    // Reveal and advance are checked in the same tick, so a long gap can reveal and then advance
    // at once.
    if (autoFlip_ && !revealed_ && elapsed_ >= ofInterval(kRevealFraction))
        withAnimation(Animation::easeIn(0.2), [&] { revealed_ = true; });
    if (elapsed_ >= ofInterval(1)) advance();
}

void RapidReviewSlideshow::onCardChange(bool speak) {
    elapsed_ = runtime::Duration::zero();
    revealed_ = false;
    syncActivity();
    if (speak && !muted_) speakCurrent();
}

void RapidReviewSlideshow::speakCurrent() {
    const Card* card = current();
    if (!card) return;
    services_.speak(card->reading.empty() ? card->expression : card->reading);
}

void RapidReviewSlideshow::advance() {
    // Stops at the last card unless looping, which wraps to the first.
    if (index_ + 1 < cards_.size()) {
        ++index_;
    } else if (loop_) {
        index_ = 0;
    } else {
        playing_ = false;
        services_.stopSpeech();
        withAnimation(Animation{}, [&] { finished_ = true; });
        if (services_.activity) services_.activity->end();
        return;
    }
    // Speaks the new card only while playing and not held.
    onCardChange(playing_ && !holdPaused_);
}

void RapidReviewSlideshow::back() {
    // Does nothing at the first card; back never wraps.
    if (index_ < 1) return;
    --index_;
    onCardChange(playing_ && !holdPaused_);
}

void RapidReviewSlideshow::syncActivity() {
    const Card* card = current();
    if (!card || !services_.activity) return;
    // Reports paused when stopped or while the card is held.
    services_.activity->update(deckTitle(), *card, static_cast<std::int64_t>(index_),
                               static_cast<std::int64_t>(cards_.size()), marked_, !playing_ || holdPaused_);
}

void RapidReviewSlideshow::mark(Mark m) {
    const Card* card = current();
    if (!card) return;
    // needsReview records again and known records easy, through the Services recorder.
    services_.record(*card, m == Mark::needsReview ? Rating::again : Rating::easy);
    ++marked_;
    syncActivity();
    withAnimation(Animation::easeInOut(0.2), [&] { markFlash_ = m; });
    std::weak_ptr<RapidReviewSlideshow> weak = weak_from_this();
    // Finished timers are pruned first, so the list does not grow with each mark.
    std::erase_if(badgeTimers_, [](const runtime::TimerHandle& timer) { return !timer.isActive(); });
    badgeTimers_.push_back(runtime::MainActor::after(kBadgeTime, [weak, m] {
        auto self = weak.lock();
        if (!self || self->markFlash_ != m) return;  // a newer mark of the other kind stays
        withAnimation(Animation::easeOut(0.2), [&] { self->markFlash_.reset(); });
    }));
}

void RapidReviewSlideshow::dragChanged(ui::DragValue value) {
    // Keeps only the dominant axis; a tie counts as vertical.
    if (std::abs(value.translationX) > std::abs(value.translationY)) {
        dragX_ = value.translationX;
        dragY_ = 0;
    } else {
        dragY_ = value.translationY;
        dragX_ = 0;
    }
}

void RapidReviewSlideshow::dragEnded(ui::DragValue value) {
    withAnimation(Animation::spring(0.3, 1.0, 0), [&] {
        dragX_ = 0;
        dragY_ = 0;
    });
    const double dx = value.translationX, dy = value.translationY;
    // A mainly vertical drag beyond kSwipeMark marks it (down is needsReview); otherwise a drag
    // left beyond kSwipeStep steps forward and one right steps back.
    if (std::abs(dy) > kSwipeMark && std::abs(dx) < std::abs(dy)) mark(dy > 0 ? Mark::needsReview : Mark::known);
    else if (dx < -kSwipeStep) advance();
    else if (dx > kSwipeStep) back();
}

void RapidReviewSlideshow::setHold(bool pressing) {
    holdPaused_ = pressing;
    syncActivity();
}

void RapidReviewSlideshow::tapCard() {
    if (revealed_) {
        // While playing, the timer advances a revealed card, so a tap advances only when stopped
        // or held.
        if (!playing_ || holdPaused_) advance();
        return;
    }
    withAnimation(Animation::easeIn(0.2), [&] { revealed_ = true; });
}

void RapidReviewSlideshow::togglePlay() {
    playing_ = !playing_;
    if (playing_) onCardChange(true);
    else services_.stopSpeech();
    syncActivity();
}

void RapidReviewSlideshow::toggleMute() {
    muted_ = !muted_;
    if (muted_) services_.stopSpeech();
    else if (running()) onCardChange(true);
}

void RapidReviewSlideshow::chooseTempo(double seconds) {
    interval_ = sanitizedInterval(seconds);
    if (services_.defaults) services_.defaults->setNumber(kIntervalKey, interval_);
    // Caps the time already spent at the new full interval, so a shorter tempo advances on the
    // next tick.
    elapsed_ = std::min(elapsed_, ofInterval(1));
}

void RapidReviewSlideshow::setKindFilter(KindFilter filter) {
    if (filter == kindFilter_) return;
    kindFilter_ = filter;
    applyFilter();
    index_ = 0;
    finished_ = false;
    // Resets to the first card and speaks only when running.
    onCardChange(running());
}

void RapidReviewSlideshow::pickLesson(std::int64_t lessonNo, std::vector<Card> cards) {
    pickedDeck_ = std::move(cards);
    // E.g. lesson 5 gives "Bài 5 · " followed by the selected level.
    lessonDeckTitle_ = "Bài " + std::to_string(lessonNo) + " · " + services_.selectedLevel();
    restart();
}

void RapidReviewSlideshow::leaveLesson() {
    pickedDeck_.reset();
    lessonDeckTitle_.reset();
    restart();
}

void RapidReviewSlideshow::replay() {
    index_ = 0;
    finished_ = false;
    // Replays from the first card even when muted had stopped nothing; speech still obeys muted_
    // inside onCardChange.
    onCardChange(true);
    playing_ = true;
    syncActivity();
}

bool RapidReviewSlideshow::handleKey(const std::string& key, ui::KeyPhase phase) {
    if (key == "m") {
        // "m" acts on down and repeat alike, so holding it keeps toggling.
        if (phase == ui::KeyPhase::up) return false;
        toggleMute();  // held down, it toggles again with every repeat
        return true;
    }
    // The other keys act on key-down only: a held arrow marks or steps once.
    if (phase != ui::KeyPhase::down) return key == "space" || key.ends_with("Arrow");
    if (key == "space") togglePlay();
    else if (key == "rightArrow") advance();
    else if (key == "leftArrow") back();
    else if (key == "downArrow") mark(Mark::needsReview);
    else if (key == "upArrow") mark(Mark::known);
    else return false;
    return true;
}

void RapidReviewSlideshow::disappear() {
    services_.stopSpeech();
    playing_ = false;
    if (services_.activity) services_.activity->end();
}

namespace {
// The model is held for the load's duration, as a caller awaiting one of its operations must.
runtime::Task<void> loadDeckOf(std::shared_ptr<AppModel> model) {
    // With the model gone there is nothing to load.
    if (!model) co_return;
    auto load = model->loadDeck();
    co_await load;
}
}  // namespace

RapidReviewSlideshow::Services RapidReviewSlideshow::Services::live(std::shared_ptr<AppModel> app,
                                                                    std::shared_ptr<platform::DefaultsStore> defaults,
                                                                    JapaneseTTS* speech, RapidReviewActivity* activity) {
    std::weak_ptr<AppModel> weak = app;
    return {
        .dueCards = [weak] {
            auto model = weak.lock();
            // Due cards ordered at the current wall time, or none once the model is gone.
            return model ? model->dueQueue().ordered(currentWallTime()) : std::vector<Card>{};
        },
        .loadDeck = [weak] { return loadDeckOf(weak.lock()); },
        .selectedLevel = [weak] {
            auto model = weak.lock();
            // Falls back to the default level once the model is gone.
            return model ? model->selectedLevel() : levelText(kDefaultJLPTLevel);
        },
        .record = [recorder = MarkRecorder::make(weak)](const Card& card, Rating rating) { recorder->record(card, rating); },
        .speak = [speech](const std::string& text) {
            // Speech is skipped when no speech service was given.
            if (speech) speech->speak(text, kSpeechRate);
        },
        .stopSpeech = [speech] {
            if (speech) speech->stop();
        },
        .defaults = std::move(defaults),
        .activity = activity,
    };
}

}  // namespace velmarin
