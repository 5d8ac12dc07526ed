// The rapid review's slideshow without its screen: timing on a manual clock, stepping, looping and
// finishing, marks and their badges, swipes, keys, the live activity and the tempo.
#include "screens/study/RapidReviewSlideshow.h"

#include <gtest/gtest.h>

#include "Cards.h"
#include "TestRuntime.h"
#include "passive/RapidReviewActivity.h"

namespace velmarin {
namespace {

namespace vt = velmarin::testing;
using namespace std::chrono_literals;
using Mark = RapidReviewSlideshow::Mark;
using KindFilter = RapidReviewSlideshow::KindFilter;

// Wraps the shared card builder: the meaning is "nghĩa " plus the expression, the level is N5, and
// the reading is set afterwards (empty unless given).
Card makeCard(std::string key, CardKind kind, std::string expression, std::string reading = "") {
    Card card = vt::makeCard(std::move(key), expression, "nghĩa " + expression, "N5", kind);
    card.reading = std::move(reading);
    return card;
}

// The services are lambdas that write into the fixture's members, so each test reads what the
// slideshow spoke, recorded, stopped and loaded. The tick time t is moved by hand.
class RapidReviewSlideshowTest : public ::testing::Test {
protected:
    // A level deck of three vocabulary cards around a kanji and a grammar card.
    std::vector<Card> deck = {
        makeCard("vocab:1", CardKind::vocab, "水", "みず"),
        makeCard("kanji:2", CardKind::kanji, "火"),
        makeCard("vocab:3", CardKind::vocab, "山", "やま"),
        makeCard("grammar:4", CardKind::grammar, "〜ます"),
        makeCard("vocab:5", CardKind::vocab, "はい", "はい"),
    };
    std::vector<Card> serverDeck;  // what a load brings when the due queue is empty
    // Counts loadDeck calls, so a test can tell whether the due queue was used or the deck was
    // loaded.
    int loads = 0;
    // Every text passed to speak, in call order.
    std::vector<std::string> spoken;
    // How many times stopSpeech was called.
    int stops = 0;
    // Each review as its item key and rating, in call order.
    std::vector<std::pair<std::string, Rating>> recorded;
    // Held in memory per fixture; the tempo is stored and read under kIntervalKey.
    std::shared_ptr<platform::DefaultsStore> defaults = platform::DefaultsStore::inMemory();
    testing::TestRuntime runtime;
    RecordingRapidReviewActivity activity;
    // Starts at the runtime's current continuous time. Only run and tickAt move it, so tick times
    // are exact.
    runtime::ContinuousTime t = runtime.clock().continuousNow();

    // dueCards returns whatever deck holds at call time, so clearing deck before started() makes
    // the next slideshow find nothing due and load.
    RapidReviewSlideshow::Services services() {
        return {
            .dueCards = [this] { return deck; },
            .loadDeck = [this]() -> runtime::Task<void> { return load(this); },
            .selectedLevel = [] { return std::string("N5"); },
            .record = [this](const Card& card, Rating rating) { recorded.emplace_back(card.itemKey, rating); },
            .speak = [this](const std::string& text) { spoken.push_back(text); },
            .stopSpeech = [this] { ++stops; },
            .defaults = defaults,
            .activity = &activity,
        };
    }
    // Static and taking the fixture by pointer, so the coroutine does not depend on the lambda
    // that started it. It never awaits and simply copies serverDeck into deck.
    static runtime::Task<void> load(RapidReviewSlideshowTest* self) {
        ++self->loads;
        self->deck = self->serverDeck;
        co_return;
    }

    std::shared_ptr<RapidReviewSlideshow> started(std::optional<std::vector<Card>> preset = std::nullopt,
                                                  std::optional<std::string> title = std::nullopt) {
        auto show = std::make_shared<RapidReviewSlideshow>(services(), std::move(preset), std::move(title));
        // Runs loadCards to completion on the test runtime, so the returned slideshow has its
        // cards and first speech in place.
        testing::runTask(runtime, show->loadCards());
        return show;
    }
    // The ticker's events, every 50 ms, for `span`.
    void run(RapidReviewSlideshow& show, runtime::Duration span) {
        // Ticks in 50 ms steps until t reaches end. A span of 1 s gives 20 ticks; a span that is
        // not a multiple of 50 ms overshoots by the remainder.
        const auto end = t + span;
        while (t < end) {
            t += 50ms;
            show.tick(t);
        }
    }
    void tickAt(RapidReviewSlideshow& show, runtime::Duration sinceFirst, runtime::ContinuousTime first) {
        // Sets t exactly rather than stepping, so a threshold can be hit to the millisecond.
        t = first + sinceFirst;
        show.tick(t);
    }
};

TEST_F(RapidReviewSlideshowTest, LoadingFiltersTheLevelDeckStartsTheFirstCardAndLoadsOnlyWhenNothingIsDue) {
    auto show = started();
    // The due queue held cards, so no load was needed.
    EXPECT_EQ(loads, 0) << "the due queue held cards";
    EXPECT_FALSE(show->loading());
    ASSERT_EQ(show->cards().size(), 3u) << "vocab only at first";
    EXPECT_EQ(show->current()->itemKey, "vocab:1");
    EXPECT_TRUE(show->playing());
    EXPECT_EQ(spoken, (std::vector<std::string>{"みず"}));
    EXPECT_EQ(show->deckTitle(), "JLPT N5 · Từ vựng");

    show->setKindFilter(KindFilter::all);
    std::vector<std::string> keys;
    for (const Card& card : show->cards()) keys.push_back(card.itemKey);
    // Switching the filter to all lets kanji through, but grammar stays out.
    EXPECT_EQ(keys, (std::vector<std::string>{"vocab:1", "kanji:2", "vocab:3", "vocab:5"})) << "never grammar";
    EXPECT_EQ(show->deckTitle(), "JLPT N5 · Tất cả");

    // With nothing due, the next slideshow must load, and it gets the kanji-only serverDeck.
    deck.clear();
    serverDeck = {makeCard("kanji:9", CardKind::kanji, "木")};
    auto empty = started();
    EXPECT_EQ(loads, 1);
    EXPECT_TRUE(empty->cards().empty()) << "the loaded deck has no vocabulary";
    EXPECT_FALSE(empty->playing());
}

TEST_F(RapidReviewSlideshowTest, APresetListIsNeverLoadedNorFiltered) {
    deck.clear();
    std::vector<Card> saved = {makeCard("grammar:4", CardKind::grammar, "〜ます"), makeCard("kanji:2", CardKind::kanji, "火")};
    auto show = started(saved, "Đã lưu");
    EXPECT_EQ(loads, 0);
    EXPECT_EQ(show->cards().size(), 2u);
    EXPECT_EQ(show->deckTitle(), "Đã lưu");
    show->setKindFilter(KindFilter::kanji);
    EXPECT_EQ(show->cards().size(), 2u);
}

TEST_F(RapidReviewSlideshowTest, RevealsAt55PercentAndAdvancesAt100PercentBothInclusive) {
    auto show = started();
    const auto first = t;
    show->tick(first);  // the first event counts nothing
    // 55 % of 3.5 s is 1925 ms, so 1924 ms is one millisecond short of the reveal.
    tickAt(*show, 1924ms, first);
    EXPECT_FALSE(show->revealed());
    tickAt(*show, 1925ms, first);
    EXPECT_TRUE(show->revealed()) << "at exactly 55 % of 3.5 s";
    tickAt(*show, 3499ms, first);
    EXPECT_EQ(show->index(), 0u);
    // The step speaks the next filtered card, vocab:3, whose reading is やま.
    tickAt(*show, 3500ms, first);
    EXPECT_EQ(show->index(), 1u) << "at exactly 3.5 s";
    EXPECT_FALSE(show->revealed());
    EXPECT_EQ(spoken.back(), "やま");

    // At the 20-a-second pace the sums of 50 ms land on the thresholds too.
    auto paced = started();
    paced->tick(t);  // the first event counts nothing
    // 3450 ms is 69 ticks, which leaves the card at 3.45 s. One more 50 ms tick reaches 3.5 s
    // exactly.
    run(*paced, 3450ms);
    EXPECT_EQ(paced->index(), 0u);
    run(*paced, 50ms);
    EXPECT_EQ(paced->index(), 1u);

    // Auto flip off: the timer never reveals.
    auto plain = started();
    plain->setAutoFlip(false);
    run(*plain, 3450ms);
    EXPECT_FALSE(plain->revealed());
}

TEST_F(RapidReviewSlideshowTest, HeldAndPausedTimeIsNotCountedAndANewTempoAppliesToTheShownCard) {
    auto show = started();
    show->tick(t);
    // The tick before this run set the baseline, so all 20 ticks count: elapsed is 1.0.
    run(*show, 1s);
    show->setHold(true);
    run(*show, 10s);
    show->setHold(false);
    EXPECT_EQ(show->index(), 0u);
    EXPECT_NEAR(show->elapsed(), 1.0, 1e-9) << "the held 10 s count nothing, nor the first event after";
    // The first of these 40 ticks only resets the baseline after the hold, so 39 × 0.05 = 1.95 s
    // is added to 1.0, giving 2.95.
    run(*show, 2s);
    EXPECT_NEAR(show->elapsed(), 2.95, 1e-9);

    show->togglePlay();  // pause
    run(*show, 30s);
    EXPECT_EQ(show->index(), 0u);
    EXPECT_NEAR(show->elapsed(), 2.95, 1e-9) << "the ring keeps its partial progress";
    show->togglePlay();  // resuming starts the card over
    EXPECT_EQ(show->elapsed(), 0);

    // After resuming, a baseline tick is needed again, so the following 2400 ms all count.
    show->tick(t);
    run(*show, 2400ms);
    // A longer tempo keeps the elapsed time as it is.
    show->chooseTempo(30);
    EXPECT_NEAR(show->elapsed(), 2.4, 1e-9);
    // A tempo of 1 s is shorter than the 2.4 s already spent, so elapsed drops to 1. The next
    // tick, at 1.05 s, steps on.
    show->chooseTempo(1);
    EXPECT_EQ(show->elapsed(), 1) << "clamped to the new tempo";
    run(*show, 50ms);
    EXPECT_EQ(show->index(), 1u) << "the next event passes the new tempo";
    // The chosen tempo is written to the defaults.
    EXPECT_EQ(defaults->number(RapidReviewSlideshow::kIntervalKey), 1);
}

TEST_F(RapidReviewSlideshowTest, AStoredTempoThatIsNoPositiveNumberIsTheDefault) {
    // Zero, negative, NaN and infinite stored values each fall back to 3.5 s.
    for (double stored : {0.0, -2.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(stored);
        defaults->setNumber(RapidReviewSlideshow::kIntervalKey, stored);
        auto show = started();
        EXPECT_EQ(show->interval(), 3.5);
        // At 3.5 s, one second of ticks leaves the card in place, and progress stays within 0 to
        // 1.
        run(*show, 1s);
        EXPECT_EQ(show->index(), 0u) << "no card a tick";
        EXPECT_GE(show->progress(), 0.0);
        EXPECT_LE(show->progress(), 1.0);
    }
    defaults->setNumber(RapidReviewSlideshow::kIntervalKey, 4);
    EXPECT_EQ(started()->interval(), 4) << "a tempo outside the chips is kept";
}

TEST_F(RapidReviewSlideshowTest, LoopWrapsWhileAPassWithoutLoopFinishesSilently) {
    auto show = started();
    // Looping is on at first: three steps over three cards wrap to index 0, and the wrap speaks
    // the first card again.
    show->advance();
    show->advance();
    spoken.clear();
    show->advance();
    EXPECT_EQ(show->index(), 0u) << "wrapped to the first card";
    EXPECT_EQ(spoken, (std::vector<std::string>{"みず"}));

    show->toggleLoop();
    show->advance();
    show->advance();
    const int stopsBefore = stops;
    // With looping off, stepping past the last card finishes the pass. It stops speech once and
    // ends the live activity.
    show->advance();
    EXPECT_TRUE(show->finished());
    EXPECT_FALSE(show->playing());
    EXPECT_EQ(stops, stopsBefore + 1);
    EXPECT_EQ(activity.calls.back().kind, RecordingRapidReviewActivity::Call::Kind::end);

    // Shown again, a finished pass stays on its finish view: no speech, no playing, no live activity.
    spoken.clear();
    const auto callsBefore = activity.calls.size();
    // Loading again on a finished pass leaves it as it is.
    testing::runTask(runtime, show->loadCards());
    EXPECT_TRUE(show->finished());
    EXPECT_FALSE(show->playing());
    EXPECT_TRUE(spoken.empty());
    EXPECT_EQ(activity.calls.size(), callsBefore);

    show->replay();  // "Lướt lại"
    EXPECT_FALSE(show->finished());
    EXPECT_TRUE(show->playing());
    EXPECT_EQ(show->index(), 0u);
    ASSERT_FALSE(activity.updates().empty());
    EXPECT_FALSE(activity.updates().back().paused) << "the live activity shows the pass running";
}

TEST_F(RapidReviewSlideshowTest, BackOnTheFirstCardDoesNothing) {
    auto show = started();
    // With no baseline tick first, the first of these 20 ticks counts nothing: 19 × 0.05 = 0.95 s.
    run(*show, 1s);
    spoken.clear();
    show->back();
    EXPECT_EQ(show->index(), 0u);
    EXPECT_TRUE(spoken.empty());
    EXPECT_NEAR(show->elapsed(), 0.95, 1e-9) << "the card's time is not reset";
    show->advance();
    // Back from the second card returns to the first and speaks it again.
    show->back();
    EXPECT_EQ(show->index(), 0u);
    EXPECT_EQ(spoken.back(), "みず");
}

TEST_F(RapidReviewSlideshowTest, DragEndsMarkStepOrDoNothing) {
    struct Case {
        double dx, dy;
        std::optional<Rating> recorded;
        std::size_t index;  // from the second card
    };
    // Each swipe is decided by its longer axis. Vertically, more than 90 points marks the card:
    // down is again, up is easy. Horizontally, more than 70 points steps: left moves on, right
    // moves back. A swipe exactly at a threshold, or short of it, does nothing.
    const Case cases[] = {
        {20, 100, Rating::again, 1},   // down: needs review
        {0, -100, Rating::easy, 1},    // up: known
        {120, 100, std::nullopt, 0},   // more sideways than down: a right swipe steps back
        {-71, 0, std::nullopt, 2},     // left: next
        {0, 90, std::nullopt, 1},      // exactly 90: nothing
        {0, -90, std::nullopt, 1},
        {70, 0, std::nullopt, 1},      // exactly 70: nothing
        {-70, 0, std::nullopt, 1},
        {0, 80, std::nullopt, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy));
        recorded.clear();
        auto show = started();
        show->advance();
        // The halfway drag checks that only one axis moves while dragging.
        show->dragChanged({c.dx / 2, c.dy / 2});
        EXPECT_TRUE(show->dragX() == 0 || show->dragY() == 0) << "one axis at a time";
        show->dragEnded({c.dx, c.dy});
        EXPECT_EQ(show->dragX(), 0);
        EXPECT_EQ(show->dragY(), 0);
        EXPECT_EQ(show->index(), c.index);
        if (c.recorded) {
            ASSERT_EQ(recorded.size(), 1u);
            // After one step, the current card is vocab:3.
            EXPECT_EQ(recorded[0], std::make_pair(std::string("vocab:3"), *c.recorded));
        } else {
            EXPECT_TRUE(recorded.empty());
        }
    }
}

TEST_F(RapidReviewSlideshowTest, EveryMarkRecordsAReviewAndEachBadgeClearsOnlyItself) {
    auto show = started();
    // No baseline tick here either, so elapsed is 0.95 s.
    run(*show, 1s);
    show->mark(Mark::needsReview);
    EXPECT_EQ(show->markFlash(), Mark::needsReview);
    // runtime.advance moves the runtime's own clock, which drives the badge timers, separately
    // from t.
    runtime.advance(300ms);
    show->mark(Mark::known);  // a quick second mark of the other kind is a review of its own
    EXPECT_EQ(show->markFlash(), Mark::known);
    EXPECT_EQ(recorded, (std::vector<std::pair<std::string, Rating>>{{"vocab:1", Rating::again}, {"vocab:1", Rating::easy}}));
    EXPECT_EQ(show->marked(), 2);
    EXPECT_EQ(activity.calls.back().marked, 2) << "the live activity hears every mark";
    EXPECT_EQ(show->index(), 0u) << "a mark does not move on";
    EXPECT_NEAR(show->elapsed(), 0.95, 1e-9) << "nor restart the card's time";
    // 700 ms after the first mark, its badge is due to clear. The second badge is only 400 ms old,
    // so it stays.
    runtime.advance(400ms);  // the first badge's 0.7 s are over
    EXPECT_EQ(show->markFlash(), Mark::known) << "the newer badge stays";
    // Now the second badge's 0.7 s are over as well.
    runtime.advance(300ms);
    EXPECT_EQ(show->markFlash(), std::nullopt);

    recorded.clear();
    show->advance();
    // Repeated marks on one card are each recorded, taking the total from 2 to 5.
    for (int i = 0; i < 3; ++i) show->mark(Mark::needsReview);
    EXPECT_EQ(recorded, (std::vector<std::pair<std::string, Rating>>(3, {"vocab:3", Rating::again})));
    EXPECT_EQ(show->marked(), 5);
}

TEST_F(RapidReviewSlideshowTest, Keys) {
    auto show = started();
    using ui::KeyPhase;
    EXPECT_TRUE(show->handleKey("rightArrow", KeyPhase::down));
    EXPECT_EQ(show->index(), 1u);
    EXPECT_TRUE(show->handleKey("leftArrow", KeyPhase::down));
    EXPECT_EQ(show->index(), 0u);
    EXPECT_TRUE(show->handleKey("downArrow", KeyPhase::down));
    EXPECT_TRUE(show->handleKey("downArrow", KeyPhase::repeat));  // held: no second mark
    EXPECT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].second, Rating::again);
    show->advance();
    EXPECT_TRUE(show->handleKey("upArrow", KeyPhase::down));
    EXPECT_EQ(recorded.back(), std::make_pair(std::string("vocab:3"), Rating::easy));

    const int stopsBefore = stops;
    // Space pauses and stops speech.
    EXPECT_TRUE(show->handleKey("space", KeyPhase::down));
    EXPECT_FALSE(show->playing());
    EXPECT_EQ(stops, stopsBefore + 1);
    EXPECT_TRUE(show->handleKey("m", KeyPhase::down));
    EXPECT_TRUE(show->muted());
    EXPECT_TRUE(show->handleKey("m", KeyPhase::repeat));
    EXPECT_FALSE(show->muted()) << "a held m toggles with every repeat";
    spoken.clear();
    // Muting and then unmuting while paused speaks nothing.
    EXPECT_TRUE(show->handleKey("m", KeyPhase::down));
    EXPECT_TRUE(show->handleKey("m", KeyPhase::down));
    EXPECT_TRUE(spoken.empty()) << "unmuting while paused speaks nothing";
    // Resuming speaks the current card, vocab:3.
    EXPECT_TRUE(show->handleKey("space", KeyPhase::down));
    EXPECT_TRUE(show->playing());
    EXPECT_EQ(spoken, (std::vector<std::string>{"やま"}));
    // Keys the slideshow does not use are reported as not taken.
    EXPECT_FALSE(show->handleKey("x", KeyPhase::down));
}

TEST_F(RapidReviewSlideshowTest, TheLiveActivityFollowsCardsMarksHoldsAndPlay) {
    auto show = started();
    // Loading pushes two updates: one before playing starts, and one once it is running.
    auto updates = activity.updates();
    ASSERT_EQ(updates.size(), 2u);
    EXPECT_TRUE(updates[0].paused) << "pushed before playing was set";
    EXPECT_FALSE(updates[1].paused) << "then again, running";
    EXPECT_EQ(updates[1].index, 0);
    EXPECT_EQ(updates[1].total, 3) << "the filtered cards";
    EXPECT_EQ(updates[1].deckTitle, "JLPT N5 · Từ vựng");

    show->advance();
    EXPECT_EQ(activity.updates().back().index, 1);
    show->setHold(true);
    EXPECT_TRUE(activity.updates().back().paused);
    show->setHold(false);
    EXPECT_FALSE(activity.updates().back().paused);
    show->mark(Mark::known);
    EXPECT_EQ(activity.updates().back().marked, 1);
    show->togglePlay();
    EXPECT_TRUE(activity.updates().back().paused);

    // Leaving the screen ends the live activity and stops play.
    show->disappear();
    EXPECT_EQ(activity.calls.back().kind, RecordingRapidReviewActivity::Call::Kind::end);
    EXPECT_FALSE(show->playing());

    // Without a card nothing is pushed.
    deck.clear();
    activity.calls.clear();
    const auto recordedBefore = recorded.size();
    auto empty = started();
    empty->togglePlay();
    empty->mark(Mark::known);
    EXPECT_TRUE(activity.updates().empty());
    EXPECT_EQ(recorded.size(), recordedBefore);
}

TEST_F(RapidReviewSlideshowTest, LessonDecksRestartFromTheirFirstCard) {
    auto show = started();
    show->advance();
    // A lesson deck replaces the shown cards, takes the title "Bài 3 · N5", and plays from its
    // first card.
    show->pickLesson(3, {makeCard("vocab:30", CardKind::vocab, "本", "ほん"), makeCard("vocab:31", CardKind::vocab, "花", "はな")});
    EXPECT_EQ(show->deckTitle(), "Bài 3 · N5");
    EXPECT_EQ(show->index(), 0u);
    EXPECT_EQ(show->current()->itemKey, "vocab:30");
    EXPECT_TRUE(show->playing());
    // Leaving the lesson goes back to the level deck at its first card, not where it was left.
    show->leaveLesson();
    EXPECT_EQ(show->deckTitle(), "JLPT N5 · Từ vựng");
    EXPECT_EQ(show->current()->itemKey, "vocab:1");
    // A kanji-only lesson filtered to vocabulary is empty, so nothing plays.
    show->pickLesson(4, {makeCard("kanji:40", CardKind::kanji, "日")});
    EXPECT_TRUE(show->cards().empty()) << "the kind filter applies to a lesson deck";
    EXPECT_FALSE(show->playing());
}

TEST(RapidReviewTempo, Sanitized) {
    // A positive tempo is kept, even one below any chip. Zero, negative and NaN values give the
    // 3.5 s default.
    EXPECT_EQ(RapidReviewSlideshow::sanitizedInterval(0.5), 0.5);
    EXPECT_EQ(RapidReviewSlideshow::sanitizedInterval(0), 3.5);
    EXPECT_EQ(RapidReviewSlideshow::sanitizedInterval(-1), 3.5);
    EXPECT_EQ(RapidReviewSlideshow::sanitizedInterval(std::nan("")), 3.5);
}

}  // namespace
}  // namespace velmarin
