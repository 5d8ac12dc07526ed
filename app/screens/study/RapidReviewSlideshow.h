#pragma once
// RapidReviewSlideshow: the state and rules of the rapid review, the hands-free slideshow of cards.
// Each card shows for `interval` seconds (the tempo), is spoken, reveals its meaning at 55 % of the
// tempo when auto-flip is on, and the next card follows on its own; the learner pauses, holds, steps,
// and marks a card as needing review (a review graded again) or as known (graded easy). The screen
// (RapidReviewView) draws it and forwards taps, drags, holds and keys; tests drive it without a view.
//
// Time: tick() gets the time of each event of the screen's 20-per-second ticker and counts the time
// between events, not the events, so late or missed events do not slow the pace. Time paused, held,
// finished or without a card is never counted; both thresholds (reveal, advance) are inclusive, and
// the tempo is read at every event, so a new tempo applies to the card already showing.
//
// Marks: every mark is a review of the shown card and counts in `marked`, however often the card is
// marked; a mark neither moves on nor restarts the card's time. The recording itself is the services'
// (Services::live hands it to a MarkRecorder, which grades each on the one before).
//
// Tempo: kept in the defaults store under "velmarin_rapid_interval"; a stored value that is not a
// finite number above 0 is taken as 3.5 s.
//
// Lifetime: the screen holds it in a shared_ptr; the badge timer and the load hold it weakly or for
// their own duration. Thread safety: main actor only.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "models/Card.h"
#include "models/Rating.h"
#include "runtime/Cancellation.h"
#include "runtime/Clock.h"
#include "runtime/RunLoop.h"
#include "runtime/Task.h"
#include "system/DefaultsStore.h"
#include "ui/View.h"

namespace velmarin {

class JapaneseTTS;
class RapidReviewActivity;

class AppModel;

class RapidReviewSlideshow : public std::enable_shared_from_this<RapidReviewSlideshow> {
public:
    enum class KindFilter { all, vocab, kanji };
    static constexpr std::array<KindFilter, 3> kAllKindFilters = {KindFilter::all, KindFilter::vocab, KindFilter::kanji};
    static std::string_view rawValue(KindFilter filter);  // "all", "vocab", "kanji"
    static std::string_view label(KindFilter filter);     // "Tất cả", "Từ vựng", "Kanji"
    // all keeps vocabulary and kanji, never grammar.
    static bool keeps(KindFilter filter, CardKind kind);

    enum class Mark { needsReview, known };

    static constexpr const char* kIntervalKey = "velmarin_rapid_interval";
    static constexpr double kDefaultInterval = 3.5;
    static constexpr double kRevealFraction = 0.55;
    static constexpr std::array<double, 9> kTempos = {1, 2, 3.5, 5, 8, 10, 15, 20, 30};
    static constexpr double kSwipeMark = 90;   // vertical travel, strictly more, that marks
    static constexpr double kSwipeStep = 70;   // horizontal travel, strictly more, that steps
    static constexpr std::chrono::milliseconds kBadgeTime{700};
    static constexpr float kSpeechRate = 0.85f;

    // What the slideshow asks of the application. Every member must be set but `activity`.
    struct Services {
        std::function<std::vector<Card>()> dueCards;      // the level deck in review order, now
        std::function<runtime::Task<void>()> loadDeck;    // loads the selected level's deck
        std::function<std::string()> selectedLevel;
        std::function<void(const Card&, Rating)> record;  // a mark's review
        std::function<void(const std::string&)> speak;
        std::function<void()> stopSpeech;
        std::shared_ptr<platform::DefaultsStore> defaults;  // the tempo's store
        RapidReviewActivity* activity = nullptr;            // the live activity; none mirrors nothing

        // The application's: its deck and level, its speech, and marks recorded by a MarkRecorder.
        // speech: none says nothing; defaults: none keeps no tempo; activity: none mirrors nothing.
        static Services live(std::shared_ptr<AppModel> app, std::shared_ptr<platform::DefaultsStore> defaults,
                             JapaneseTTS* speech, RapidReviewActivity* activity);
    };

    // A tempo as its store holds it: a value that is not a finite number above 0 gives the default.
    static double sanitizedInterval(double stored);

    // presetCards: a fixed list skimmed as given (never filtered by kind); none skims the level deck.
    RapidReviewSlideshow(Services services, std::optional<std::vector<Card>> presetCards,
                         std::optional<std::string> presetTitle);
    ~RapidReviewSlideshow();
    RapidReviewSlideshow(const RapidReviewSlideshow&) = delete;
    RapidReviewSlideshow& operator=(const RapidReviewSlideshow&) = delete;

    // --- State -------------------------------------------------------------------------------------
    const std::vector<Card>& cards() const { return cards_; }
    std::size_t index() const { return index_; }
    bool loading() const { return loading_; }
    bool playing() const { return playing_; }
    bool revealed() const { return revealed_; }
    bool finished() const { return finished_; }
    bool autoFlip() const { return autoFlip_; }
    bool muted() const { return muted_; }
    bool loop() const { return loop_; }
    double interval() const { return interval_; }
    double elapsed() const { return std::chrono::duration<double>(elapsed_).count(); }
    double dragX() const { return dragX_; }
    double dragY() const { return dragY_; }
    std::int64_t marked() const { return marked_; }
    std::optional<Mark> markFlash() const { return markFlash_; }
    bool holdPaused() const { return holdPaused_; }
    KindFilter kindFilter() const { return kindFilter_; }
    bool lessonPicker() const { return lessonPicker_; }
    const std::optional<std::string>& lessonDeckTitle() const { return lessonDeckTitle_; }
    bool hasPresetCards() const { return presetCards_.has_value(); }
    // Playing and not held: the ticker counts.
    bool running() const { return playing_ && !holdPaused_; }

    std::string deckTitle() const;
    const Card* current() const { return index_ < cards_.size() ? &cards_[index_] : nullptr; }
    // The shown card's elapsed share of the tempo, 0 to 1.
    double progress() const;

    // --- Operations --------------------------------------------------------------------------------
    // Loads the level deck once when its due queue is empty (never for a preset list), filters, and
    // starts the first card playing. A cancelled load (the screen went away) changes nothing after its
    // wait; a finished pass stays finished and silent.
    runtime::Task<void> loadCards(runtime::CancellationToken token = {});
    void applyFilter();
    void restart();
    void tick(runtime::ContinuousTime now);
    void onCardChange(bool speak);
    void advance();
    void back();
    void syncActivity();
    void mark(Mark mark);

    // --- Input, as the screen forwards it ----------------------------------------------------------
    void dragChanged(ui::DragValue value);
    void dragEnded(ui::DragValue value);
    void setHold(bool pressing);
    void tapCard();
    void togglePlay();  // the play button and the space key
    void toggleMute();  // the sound button and the "m" key
    void toggleLoop() { loop_ = !loop_; }
    void setAutoFlip(bool on) { autoFlip_ = on; }
    void chooseTempo(double seconds);
    void setKindFilter(KindFilter filter);
    void setLessonPicker(bool shown) { lessonPicker_ = shown; }
    // The lesson picker's handler: the cards of lesson `lessonNo` of the selected level.
    void pickLesson(std::int64_t lessonNo, std::vector<Card> cards);
    void leaveLesson();
    void replay();  // "Lướt lại"
    // A key while the session has focus; answers whether it was one of the slideshow's keys.
    bool handleKey(const std::string& key, ui::KeyPhase phase);
    // The screen went away: speech stops, playback stops, the live activity ends.
    void disappear();

private:
    // A share of the tempo in the clock's units, rounded to the nanosecond.
    runtime::Duration ofInterval(double fraction) const;
    void speakCurrent();

    const Services services_;
    const std::optional<std::vector<Card>> presetCards_;
    const std::optional<std::string> presetTitle_;

    // Main actor only.
    std::vector<Card> cards_;
    std::size_t index_ = 0;
    bool loading_ = true;
    bool playing_ = false;
    bool revealed_ = false;
    bool finished_ = false;
    bool autoFlip_ = true;
    bool muted_ = false;
    bool loop_ = true;
    double interval_ = kDefaultInterval;
    // Whole nanoseconds, as the clock gives them: sums of fractional seconds drift, and a card would
    // reveal or advance one event late.
    runtime::Duration elapsed_{0};
    std::optional<runtime::ContinuousTime> lastTick_;
    double dragX_ = 0, dragY_ = 0;
    std::int64_t marked_ = 0;
    std::optional<Mark> markFlash_;
    bool holdPaused_ = false;
    KindFilter kindFilter_ = KindFilter::vocab;
    bool lessonPicker_ = false;
    std::optional<std::string> lessonDeckTitle_;
    std::optional<std::vector<Card>> pickedDeck_;
    std::vector<runtime::TimerHandle> badgeTimers_;
};


}  // namespace velmarin
