/*
 * Tests StudyStore, a review session that is started with a list of cards and a mode and moves
 * from idle through a reviewing phase with a question and an answer side to a summary. Rate,
 * reveal, skip, finish and reset move it, and each grade reaches a per-card callback with the
 * card's next memory state. In quiz mode the store deals four meaning options, grades the pick by
 * how long the answer took, and applies that grade 0.85 s later through a timer on the runtime's
 * loop. Grades come from the native core, through the vault or a stateless step, with a built-in
 * fallback schedule when the native step fails. TestRuntime supplies the clock and loop that tests
 * advance, and NativeCore::TestingScope selects the real linked core or fake entry points.
 */
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "../native/FakeNativeCore.h"
#include "Cards.h"
#include "TempFolder.h"
#include "TestRuntime.h"
#include "native/NativeCore.h"
#include "scheduling/DueQueue.h"
#include "stores/StudyStore.h"
#include "system/Log.h"

namespace velmarin {
namespace {

using namespace std::chrono_literals;
using Phase = StudyStore::Phase;
using Mode = StudyStore::Mode;

// A vocab card whose reading is its key and whose memory state is new as of the manual clock's
// default start.
Card makeCard(const std::string& key, const std::string& meaning) {
    Card card = testing::makeCard("vocab:" + key, key, meaning);
    card.reading = key;
    card.memory = MemoryState::newState(runtime::ManualClock::defaultStart());
    return card;
}

std::vector<Card> fiveCards() {
    return {makeCard("a", "một"), makeCard("b", "hai"), makeCard("c", "ba"), makeCard("d", "bốn"), makeCard("e", "năm")};
}

// The generator sits behind a shared_ptr so that every copy of the returned function draws from
// one sequence, and a fixed seed deals the same quiz options on every run.
StudyStore::RandomSource seeded(std::uint64_t seed) {
    auto generator = std::make_shared<std::mt19937_64>(seed);
    return [generator] { return (*generator)(); };
}

// Every native answer fails; the session must fall back.
const char* const kFailure = R"({"success":false,"data":null,"error":"disk I/O error"})";

// Real time, to the second: a row the vault inserts is due from the moment of insertion by the
// system clock, so a manual clock far from it would see nothing due.
WallTime wholeSecondNow() { return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()); }

class StudyStoreTest : public ::testing::Test {
protected:
    // The runtime's clock starts at the current system time cut to whole seconds, and advance
    // moves both the clock and the timer loop.
    testing::TestRuntime runtime_{wholeSecondNow()};
    WallTime now() const { return runtime_.now(); }
};

// A whole session headless on a real vault: start, reveal, rate every card, "again" re-queues.
TEST_F(StudyStoreTest, FlashcardSessionOnAVaultEndToEnd) {
    // The vault file lives in a temporary folder, so each run starts from an empty vault.
    testing::TempFolder folder;
    NativeCore::TestingScope scope(false);
    ASSERT_TRUE(NativeCore::initializeVault(folder / "user_vault.sqlite"));

    for (const Card& card : fiveCards()) ASSERT_TRUE(NativeCore::vaultUpsert(card));
    // Moves one second past the insertions so that the fresh rows count as due at now().
    runtime_.advance(1s);
    // Asks for at most three of the five due rows, which gives a deck too small for a quiz.
    auto due = NativeCore::vaultDue(std::nullopt, std::nullopt, 3, now());
    ASSERT_TRUE(due);
    std::vector<Card> deck;
    for (const VaultItemState& row : *due) deck.push_back(row.card());
    ASSERT_EQ(deck.size(), 3u);

    StudyStore store;
    std::vector<std::pair<Card, Rating>> rated;
    store.setOnCardRated([&](const Card& card, Rating rating, const StudyStore::Graded&) { rated.emplace_back(card, rating); });
    store.start(DueQueue{deck}.ordered(now()), Mode::flashcard);
    EXPECT_EQ(store.phase(), Phase::reviewing(Phase::Side::question));
    EXPECT_EQ(store.mode(), Mode::flashcard) << "three meanings are too few for a quiz anyway";
    EXPECT_EQ(store.startedAt(), now());
    const std::string first = store.current()->itemKey;

    store.reveal();
    EXPECT_EQ(store.phase(), Phase::reviewing(Phase::Side::answer));
    // "Again" puts the card back at the end of the queue with one lapse and state 2, so three
    // cards remain.
    store.rate(Rating::again, now());
    EXPECT_EQ(store.phase(), Phase::reviewing(Phase::Side::question));
    EXPECT_EQ(store.remaining(), 3);
    EXPECT_EQ(store.queue().back().itemKey, first);
    EXPECT_EQ(store.queue().back().memory.lapses, 1);
    EXPECT_EQ(store.queue().back().memory.fsrsState, 2);

    // After good and easy, the re-queued first card comes round again and is rated "hard" without
    // a reveal, which ends the session.
    runtime_.advance(30s);
    for (Rating rating : {Rating::good, Rating::easy}) {
        store.reveal();
        store.rate(rating, now());
    }
    EXPECT_EQ(store.current()->itemKey, first);
    runtime_.advance(45s);
    store.rate(Rating::hard, now());

    EXPECT_EQ(store.phase(), Phase::summary());
    EXPECT_EQ(store.doneCount(), 4);
    EXPECT_EQ(store.ratings(), (std::vector{Rating::again, Rating::good, Rating::easy, Rating::hard}));
    // The session started at now() and the clock then moved 30 s and 45 s, so 75 s reads as 1
    // minute.
    EXPECT_EQ(store.elapsedMinutes(), 1);
    EXPECT_EQ(store.lastGradingError(), std::nullopt);

    ASSERT_EQ(rated.size(), 4u);
    EXPECT_EQ(rated[0].first.itemKey, first);
    EXPECT_EQ(rated[3].first.itemKey, first);
    // The re-queued copy kept the state written by its "again", so its second grade makes two
    // reps.
    EXPECT_EQ(rated[3].first.memory.reps, 2) << "the re-queued card carries its first grade";
    for (std::size_t i = 0; i < rated.size(); ++i) {
        EXPECT_EQ(rated[i].second, store.ratings()[i]);
        EXPECT_TRUE(rated[i].first.memory.lastReview);
        EXPECT_GT(rated[i].first.memory.due, *rated[i].first.memory.lastReview);
    }
    EXPECT_EQ(rated[1].first.memory.fsrsState, 1);

    // The vault recorded the reviews: none of the three is due now.
    auto after = NativeCore::vaultDue(std::nullopt, std::nullopt, 0, now());
    // After the session, none of the deck's three keys is among the rows due now.
    ASSERT_TRUE(after);
    for (const VaultItemState& row : *after)
        for (const Card& card : deck) EXPECT_NE(row.card().itemKey, card.itemKey);

    // Reset returns to idle, but the summary figures stay readable.
    store.reset();
    EXPECT_EQ(store.phase(), Phase::idle());
    EXPECT_EQ(store.doneCount(), 4) << "reset keeps the summary figures";
}

TEST_F(StudyStoreTest, QuizGradesByAnswerTimeAfterTheDelay) {
    NativeCore::TestingScope scope(false);  // the stateless step of the linked core
    struct Case { runtime::Duration answerAfter; bool correct; Rating expected; };
    // Right answers under 3.5 s grade easy, from 3.5 s up to 9 s good, and 9 s or more hard, while
    // a wrong answer is always "again", whatever the time.
    const Case cases[] = {
        {1s, true, Rating::easy}, {3499ms, true, Rating::easy}, {3500ms, true, Rating::good},
        {8999ms, true, Rating::good}, {9s, true, Rating::hard}, {1s, false, Rating::again},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.answerAfter.count()) + (c.correct ? " right" : " wrong"));
        StudyStore store(seeded(7));
        std::vector<Rating> graded;
        store.setOnCardRated([&](const Card&, Rating rating, const StudyStore::Graded&) { graded.push_back(rating); });
        store.start(fiveCards(), Mode::quiz);
        ASSERT_EQ(store.mode(), Mode::quiz);
        const std::string answer = store.current()->meaning;
        const auto& options = store.quizOptions();
        ASSERT_EQ(options.size(), 4u);
        EXPECT_EQ(std::set<std::string>(options.begin(), options.end()).size(), 4u);
        EXPECT_EQ(std::count(options.begin(), options.end(), answer), 1);

        auto right = std::find(options.begin(), options.end(), answer) - options.begin();
        // The four options are distinct, so the next index modulo 4 is always a wrong pick.
        std::int64_t pick = c.correct ? right : (right + 1) % 4;
        store.pickQuizOption(pick, now() + c.answerAfter);
        EXPECT_EQ(store.quizPicked(), pick);
        EXPECT_EQ(store.phase(), Phase::reviewing(Phase::Side::question));

        // The grade is due 850 ms after the pick: at 849 ms nothing is graded, and one more
        // millisecond fires the timer.
        runtime_.advance(849ms);
        EXPECT_TRUE(graded.empty()) << "the grade waits 0.85 s";
        EXPECT_EQ(store.current()->meaning, answer);
        runtime_.advance(1ms);
        EXPECT_EQ(graded, std::vector{c.expected});
        EXPECT_EQ(store.quizPicked(), std::nullopt) << "the next question is dealt";
        EXPECT_NE(std::find(store.quizOptions().begin(), store.quizOptions().end(), store.current()->meaning),
                  store.quizOptions().end());
    }
}

// Picks are ignored while idle, when the index is outside 0 to 3, and after a first pick on the
// same question; only the first valid pick starts a timer.
TEST_F(StudyStoreTest, QuizPicksThatDoNotApply) {
    StudyStore store(seeded(1));
    store.pickQuizOption(0, now());
    EXPECT_EQ(store.quizPicked(), std::nullopt) << "idle, flashcard mode";

    store.start(fiveCards(), Mode::quiz);
    store.pickQuizOption(4, now());
    store.pickQuizOption(-1, now());
    EXPECT_EQ(store.quizPicked(), std::nullopt);
    store.pickQuizOption(2, now());
    store.pickQuizOption(1, now());
    EXPECT_EQ(store.quizPicked(), 2) << "one answer per question";
    EXPECT_EQ(runtime_.loop().pendingTimers(), 1u);
}

// The meanings are "một" twice, one empty string, "hai" and "ba". These count as three distinct
// meanings, because four would have allowed a quiz, so quiz falls back to flashcard; a sixth card
// with "bốn" makes four, and the quiz is kept.
TEST_F(StudyStoreTest, QuizOnlyWithMoreThanThreeDistinctMeanings) {
    StudyStore store;
    std::vector<Card> three = {makeCard("a", "một"), makeCard("b", "một"), makeCard("c", ""), makeCard("d", "hai"),
                               makeCard("e", "ba")};
    store.start(three, Mode::quiz);
    EXPECT_EQ(store.mode(), Mode::flashcard);
    three.push_back(makeCard("f", "bốn"));
    store.start(three, Mode::quiz);
    EXPECT_EQ(store.mode(), Mode::quiz);
    store.start(three, Mode::flashcard);
    EXPECT_EQ(store.mode(), Mode::flashcard);
}

// The delayed grade belongs to its question: nothing in the 0.85 s may hand it to another card.
TEST_F(StudyStoreTest, DelayedGradeNeverReachesAnotherCard) {
    // Each row interrupts 400 ms into the 850 ms delay, then lets 2 s pass and checks that no
    // callback, rating, queue change or phase change followed.
    NativeCore::TestingScope scope(false);
    struct Case { const char* name; std::function<void(StudyStore&)> meanwhile; };
    const Case cases[] = {
        {"skip", [](StudyStore& s) { s.skip(); }},
        {"reset", [](StudyStore& s) { s.reset(); }},
        {"reset and a new session", [](StudyStore& s) { s.reset(); s.start(fiveCards(), Mode::quiz); }},
        {"new session", [](StudyStore& s) { s.start(fiveCards(), Mode::flashcard); }},
        {"finish", [](StudyStore& s) { s.finish(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StudyStore store(seeded(3));
        int calls = 0;
        store.setOnCardRated([&](const Card&, Rating, const StudyStore::Graded&) { ++calls; });
        store.start(fiveCards(), Mode::quiz);
        store.pickQuizOption(0, now() + 1s);
        runtime_.advance(400ms);
        c.meanwhile(store);
        auto queueBefore = store.queue();
        auto phaseBefore = store.phase();
        runtime_.advance(2s);
        EXPECT_EQ(calls, 0);
        EXPECT_TRUE(store.ratings().empty());
        EXPECT_EQ(store.queue().size(), queueBefore.size());
        EXPECT_EQ(store.phase(), phaseBefore);
    }

    // A grade given by hand during the delay replaces the pending one; the next card stays ungraded.
    StudyStore store(seeded(3));
    // A grade given by hand during the delay replaces the pending one, so only "good" is recorded.
    store.start(fiveCards(), Mode::quiz);
    store.pickQuizOption(0, now() + 1s);
    store.rate(Rating::good, now());
    runtime_.advance(2s);
    EXPECT_EQ(store.ratings(), std::vector{Rating::good});

    // A session that goes away during the delay is not touched.
    auto gone = std::make_unique<StudyStore>(seeded(3));
    // Destroying the store cancels its pending timer, so the loop is left with none.
    gone->start(fiveCards(), Mode::quiz);
    gone->pickQuizOption(0, now());
    gone.reset();
    runtime_.advance(2s);
    EXPECT_EQ(runtime_.loop().pendingTimers(), 0u);
}

TEST_F(StudyStoreTest, SkipInQuizDealsTheNextQuestion) {
    StudyStore store(seeded(5));
    store.start(fiveCards(), Mode::quiz);
    store.pickQuizOption(1, now());
    // Skipping clears the pending pick and deals options that contain the next card's meaning
    // exactly once.
    store.skip();
    EXPECT_EQ(store.quizPicked(), std::nullopt);
    const std::string next = store.current()->meaning;
    EXPECT_EQ(std::count(store.quizOptions().begin(), store.quizOptions().end(), next), 1);
    store.pickQuizOption(0, now());
    EXPECT_EQ(store.quizPicked(), 0) << "the next card can be answered";
}

TEST_F(StudyStoreTest, EmptyLastAndSkippedCards) {
    NativeCore::TestingScope scope(false);
    StudyStore store;
    int calls = 0;
    store.setOnCardRated([&](const Card&, Rating, const StudyStore::Graded&) { ++calls; });
    EXPECT_EQ(store.elapsedMinutes(), 0);

    // An empty session still enters reviewing, with no current card, and rate and skip do nothing
    // there.
    store.start({}, Mode::quiz);
    EXPECT_EQ(store.phase(), Phase::reviewing(Phase::Side::question));
    EXPECT_EQ(store.current(), nullptr);
    store.rate(Rating::good, now());
    store.skip();
    EXPECT_EQ(store.doneCount(), 0);
    EXPECT_EQ(calls, 0);
    store.reset();
    EXPECT_EQ(store.phase(), Phase::idle());

    // A lone card rated "again" comes back as the current card, and rating it again ends the
    // session.
    store.start({makeCard("a", "một")}, Mode::flashcard);
    store.rate(Rating::again, now());
    EXPECT_EQ(store.phase(), Phase::reviewing(Phase::Side::question));
    EXPECT_EQ(store.current()->itemKey, "vocab:a");
    store.rate(Rating::hard, now());
    EXPECT_EQ(store.phase(), Phase::summary());

    // Skips count as done but never call the callback; the two calls are the one-card session's
    // "again" and "hard".
    store.start({makeCard("a", "một"), makeCard("b", "hai")}, Mode::flashcard);
    store.skip();
    store.skip();
    EXPECT_EQ(store.phase(), Phase::summary());
    EXPECT_TRUE(store.ratings().empty());
    EXPECT_EQ(store.doneCount(), 2);
    EXPECT_EQ(calls, 2);
    store.skip();
    EXPECT_EQ(store.doneCount(), 2) << "no skip outside reviewing";

    // In the summary, reveal and finish leave the phase unchanged.
    store.reveal();
    EXPECT_EQ(store.phase(), Phase::summary());
    store.finish();
    EXPECT_EQ(store.phase(), Phase::summary());
}

TEST_F(StudyStoreTest, FallbackScheduleWhenTheStepFails) {
    // Fake entry points with no vault, and every native answer fails, so nextMemory must use its
    // fallback schedule.
    NativeCore::TestingScope scope(fake::entryPoints(), /*vaultReady=*/false);
    fake::state().answer = [](const fake::Call&) { return std::string(kFailure); };
    struct Case { Rating rating; double oldStability; double stability; runtime::Duration dueIn; std::int64_t lapses, state; };
    // Each row starts from the given stability, with difficulty 6.5 and three reps. "Again" gives
    // 0.6 from 2.0 and 0.5 from 0.0, a ten-minute due date, one more lapse and state 2. Every
    // other row is due after its new stability in days, for example 2.4 from "hard" on 2.0 and 7.0
    // from "easy" on 2.0. A NaN stability acts like 0.0, and difficulty stays while reps rise by
    // one.
    const Case cases[] = {
        {Rating::again, 2.0, 0.6, 600s, 1, 2},
        {Rating::again, 0.0, 0.5, 600s, 1, 2},
        {Rating::hard, 0.5, 1.0, 24h, 0, 1},
        {Rating::hard, 2.0, 2.4, std::chrono::duration_cast<runtime::Duration>(2.4 * 24h), 0, 1},
        {Rating::good, 0.0, 1.0, 24h, 0, 1},
        {Rating::good, 2.0, 5.0, 120h, 0, 1},
        {Rating::easy, 0.0, 4.0, 96h, 0, 1},
        {Rating::easy, 2.0, 7.0, 168h, 0, 1},
        {Rating::good, std::nan(""), 1.0, 24h, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(label(c.rating)) + " from " + std::to_string(c.oldStability));
        Card card = makeCard("x", "x");
        card.memory.stability = c.oldStability;
        card.memory.difficulty = 6.5;
        card.memory.reps = 3;
        MemoryState next = StudyStore::nextMemory(card, c.rating, now());
        EXPECT_DOUBLE_EQ(next.stability, c.stability);
        EXPECT_LE(std::chrono::abs(next.due - (now() + c.dueIn)), 1us);
        EXPECT_EQ(next.lapses, c.lapses);
        EXPECT_EQ(next.fsrsState, c.state);
        EXPECT_EQ(next.difficulty, 6.5);
        EXPECT_EQ(next.reps, 4);
        EXPECT_EQ(next.lastReview, now());
    }

    // A huge stability keeps the due date within the longest interval rather than overflowing.
    Card huge = makeCard("x", "x");
    // A stability of 1e12 days would overflow the due date, so it is held to 36500 days.
    huge.memory.stability = 1e12;
    EXPECT_EQ(StudyStore::nextMemory(huge, Rating::easy, now()).due, now() + 36500 * 24h);
}

TEST_F(StudyStoreTest, VaultFailureIsReportedNotHidden) {
    // With the vault ready, only the vault entry point is called; its failure is stored as
    // lastGradingError and logged once, and the card still moves on with the fallback's 1.0.
    NativeCore::TestingScope scope(fake::entryPoints(), /*vaultReady=*/true);
    fake::state().answer = [](const fake::Call&) { return std::string(kFailure); };
    std::vector<std::string> logged;
    platform::Log::setSink([&](platform::LogLevel level, std::string_view category, std::string_view message) {
        if (level == platform::LogLevel::error && category == "study") logged.emplace_back(message);
    });
    StudyStore store;
    std::optional<Card> ratedCard;
    store.setOnCardRated([&](const Card& card, Rating, const StudyStore::Graded&) { ratedCard = card; });
    store.start({makeCard("a", "một"), makeCard("b", "hai")}, Mode::flashcard);
    store.rate(Rating::good, now());
    platform::Log::setSink({});

    ASSERT_EQ(fake::state().calls.size(), 1u);
    EXPECT_EQ(fake::state().calls[0].entry, "vault_review_logged") << "only the vault road is tried";
    EXPECT_EQ(store.lastGradingError(), NativeCoreError::native("disk I/O error"));
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("disk I/O error"), std::string::npos);
    ASSERT_TRUE(ratedCard);
    EXPECT_EQ(ratedCard->memory.stability, 1.0) << "the session still moves on with the fallback";

    // A later successful answer clears the stored error.
    fake::state().answer = [](const fake::Call&) { return std::string(R"({"success":true,"data":{"stability":3.0,"difficulty":5.0,"interval_days":3,"fsrs_state":1},"error":null})"); };
    store.rate(Rating::good, now());
    EXPECT_EQ(store.lastGradingError(), std::nullopt);
}

TEST_F(StudyStoreTest, NativeRoadCountsLapsesItself) {
    testing::TempFolder folder;
    // The real linked core with a vault counts the lapse, the rep and state 2 itself for a new
    // card rated "again".
    NativeCore::TestingScope scope(false);
    ASSERT_TRUE(NativeCore::initializeVault(folder / "user_vault.sqlite"));
    MemoryState next = StudyStore::nextMemory(makeCard("new", "mới"), Rating::again, now());
    EXPECT_EQ(next.lapses, 1);
    EXPECT_EQ(next.reps, 1);
    EXPECT_EQ(next.fsrsState, 2);
    EXPECT_EQ(next.lastReview, now());
}

TEST_F(StudyStoreTest, IntervalPreviews) {
    {
        // Previews come from the stateless step; a card with negative reps yields an empty map.
        NativeCore::TestingScope scope(true);  // previews never use the vault, ready or not
        StudyStore store;
        auto previews = store.intervalPreviews(makeCard("a", "một"), now());
        ASSERT_EQ(previews.size(), 4u);
        for (const auto& [rating, text] : previews) EXPECT_FALSE(text.empty());

        Card damaged = makeCard("a", "một");
        damaged.memory.reps = -2;
        EXPECT_TRUE(store.intervalPreviews(damaged, now()).empty());
    }
    NativeCore::TestingScope scope(fake::entryPoints(), true);
    // Call ratings 1, 3 and 4 return 15, 45 and 60 days, shown as "15 ngày", "1 tháng" and "2
    // tháng". Rating 2 fails, and its entry is left out rather than faked.
    fake::state().answer = [](const fake::Call& call) {
        if (call.rating == 2) return std::string(kFailure);
        return std::string(R"({"success":true,"data":{"stability":1.0,"difficulty":5.0,"interval_days":)") +
               std::to_string(call.rating * 15) + R"(,"fsrs_state":1},"error":null})";
    };
    StudyStore store;
    auto previews = store.intervalPreviews(makeCard("a", "một"), now());
    EXPECT_EQ(previews, (std::map<Rating, std::string>{{Rating::again, "15 ngày"}, {Rating::good, "1 tháng"},
                                                       {Rating::easy, "2 tháng"}}));
    for (const fake::Call& call : fake::state().calls) EXPECT_EQ(call.entry, "calculate_fsrs");
}

TEST(StudyStoreMode, RawValues) {
    // Raw names must match exactly, so "Quiz" gives no mode.
    EXPECT_EQ(StudyStore::modeFromRaw("quiz"), Mode::quiz);
    EXPECT_EQ(StudyStore::modeFromRaw("flashcard"), Mode::flashcard);
    EXPECT_EQ(StudyStore::modeFromRaw("Quiz"), std::nullopt);
    EXPECT_EQ(StudyStore::rawValue(Mode::quiz), "quiz");
}

}  // namespace
}  // namespace velmarin

namespace velmarin {
namespace {

// A session is one learner's: a pending quiz grade and every count end with it when another account is
// named; naming the same one again (a sign-in after a sign-out) keeps it.
TEST_F(StudyStoreTest, AnotherAccountEndsTheSessionAndEverythingItCounted) {
    NativeCore::TestingScope noVault(false);
    StudyStore store(seeded(7));
    store.setAccount("an");
    store.start(fiveCards(), StudyStore::Mode::quiz);
    store.rate(Rating::again, now());
    store.pickQuizOption(0, now());  // its grade would follow 0.85 s later
    // Naming the same account again keeps the one done card and the pending pick.
    store.setAccount("an");
    EXPECT_EQ(store.doneCount(), 1);
    EXPECT_TRUE(store.quizPicked());

    // Another account returns the session to idle and clears the queue, counts, ratings, pick and
    // start time.
    store.setAccount("binh");
    EXPECT_EQ(store.phase(), StudyStore::Phase::idle());
    EXPECT_TRUE(store.queue().empty());
    EXPECT_EQ(store.doneCount(), 0);
    EXPECT_TRUE(store.ratings().empty());
    EXPECT_FALSE(store.quizPicked());
    EXPECT_EQ(store.startedAt(), std::nullopt);
    // The pending grade's timer would have fired within this second, so a done count still at 0
    // shows it was dropped.
    runtime_.advance(std::chrono::seconds(1));
    EXPECT_EQ(store.doneCount(), 0) << "A's pending grade never lands in B's session";
}

}  // namespace
}  // namespace velmarin
