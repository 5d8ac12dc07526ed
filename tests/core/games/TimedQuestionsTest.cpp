// The rules the two timed games share, driven without a game: the bar, the judgement, the points and
// the pause, on a manual clock.
#include "games/TimedQuestions.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "TestRuntime.h"
#include "system/DefaultsStore.h"
#include "system/speech/RecordingSpeechSynthesizer.h"
#include "tts/JapaneseTTS.h"

using namespace velmarin;
using namespace std::chrono_literals;
using Verdict = TimedQuestions::Verdict;

namespace {

// Store key for the best score, also passed in the voice test, where the store is null.
constexpr const char* kBestKey = "velmarin_game_test_best";

class TimedQuestionsTest : public ::testing::Test {
protected:
    // Always judges against "answer" with the reading "こたえ"; the continuation counts the pauses
    // that ran to their end. Returns nullopt when the question was already judged.
    std::optional<Verdict> judge(const std::string& picked) {
        return questions.judge(picked, "answer", "こたえ", [this] { ++afterPauses; });
    }

    velmarin::testing::TestRuntime runtime;
    std::shared_ptr<platform::DefaultsStore> store = platform::DefaultsStore::inMemory();
    // timeouts counts the timeout callback and afterPauses counts the continuations run after the
    // 500 ms pause, so each test can tell a timeout from a finished pause.
    int timeouts = 0;
    int afterPauses = 0;
    // Ten ticks empty the bar; a judged question stays 0.5 s. A timeout is judged as the games judge it.
    TimedQuestions questions{{10, 500ms}, store, kBestKey, nullptr, [this] {
                                 ++timeouts;
                                 questions.judge(std::nullopt, "answer", "こたえ", [this] { ++afterPauses; });
                             }};
};

// Nine 100 ms ticks leave 100 - 90 = 10; the tenth empties the bar and fires the timeout once. The
// timeout is recorded as the empty string, not nullopt, and gives one heavy haptic.
TEST_F(TimedQuestionsTest, TheBarFallsByTheStepEachTickAndItsEmptyingIsATimeout) {
    questions.ask();
    runtime.advance(900ms);
    EXPECT_DOUBLE_EQ(questions.timeLeft(), 10);
    EXPECT_EQ(timeouts, 0);
    runtime.advance(100ms);
    EXPECT_EQ(timeouts, 1);
    EXPECT_EQ(questions.picked(), std::optional<std::string>(""));
    EXPECT_FALSE(questions.isTicking()) << "a judged question's clock stops";
    EXPECT_EQ(questions.haptics().heavy, 1);
    // Five more seconds bring no second timeout, since the judged clock is stopped, and the 500 ms
    // pause runs its continuation once.
    runtime.advance(5s);
    EXPECT_EQ(timeouts, 1);
    EXPECT_EQ(afterPauses, 1);

    questions.ask();
    EXPECT_DOUBLE_EQ(questions.timeLeft(), 100) << "a new question's bar is full";
    EXPECT_FALSE(questions.picked());
    EXPECT_TRUE(questions.isTicking());
}

// Points grow with the row: 120 at combo 1, 140 more at combo 2 (260), nothing for the miss, which
// resets the combo, then 120 again (380).
TEST_F(TimedQuestionsTest, RightAnswersInARowRaiseThePointsAndTheBestAMissBreaksTheRow) {
    struct Step { const char* picked; Verdict verdict; std::int64_t combo, score; };
    const Step steps[] = {
        {"answer", Verdict::right, 1, 120},
        {"answer", Verdict::right, 2, 260},
        {"Answer", Verdict::wrong, 0, 260},  // letter case counts
        {"answer", Verdict::right, 1, 380},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.picked);
        questions.ask();
        EXPECT_EQ(judge(step.picked), step.verdict);
        EXPECT_EQ(questions.combo(), step.combo);
        EXPECT_EQ(questions.score(), step.score);
        // The second judgement of the same question returns nullopt and leaves the score as it
        // was.
        EXPECT_EQ(judge("answer"), std::nullopt) << "one judgement per question";
        EXPECT_EQ(questions.score(), step.score);
        // Lets the 500 ms pause finish before the next ask, so afterPauses reaches four.
        runtime.advance(500ms);
    }
    // Three right answers give medium haptics and the one miss a heavy one.
    EXPECT_EQ(questions.haptics().medium, 3);
    EXPECT_EQ(questions.haptics().heavy, 1);
    EXPECT_EQ(questions.best(), 380);
    EXPECT_EQ(store->integer(kBestKey), 380) << "offered at every right answer";
    EXPECT_EQ(afterPauses, 4);

    // restart zeroes score and combo but keeps the best read from the game, 380.
    questions.restart();
    EXPECT_EQ(questions.score(), 0);
    EXPECT_EQ(questions.combo(), 0);
    EXPECT_EQ(questions.best(), 380) << "the best outlives the game";
}

TEST_F(TimedQuestionsTest, AnEndedRunNeitherTicksNorRunsItsPause) {
    questions.ask();
    judge("answer");
    EXPECT_TRUE(questions.isPausing());
    // Ending the run during the pause drops the pending continuation, so five seconds later it has
    // not run.
    questions.endRun();
    runtime.advance(5s);
    EXPECT_EQ(afterPauses, 0);

    questions.ask();
    // restart after ask stops the clock as well: after five seconds the bar is still full and no
    // timeout fired.
    questions.restart();
    runtime.advance(5s);
    EXPECT_DOUBLE_EQ(questions.timeLeft(), 100);
    EXPECT_EQ(timeouts, 0);
}

TEST_F(TimedQuestionsTest, ACoveredGameHoldsItsClockAndGoesOnWhereItStood) {
    questions.ask();
    runtime.advance(500ms);
    // After five ticks the bar stands at 50; covering stops the ticks.
    questions.cover(true);
    EXPECT_FALSE(questions.isTicking());
    runtime.advance(30s);
    EXPECT_DOUBLE_EQ(questions.timeLeft(), 50) << "the bar stands still under the sheet";
    EXPECT_EQ(timeouts, 0);
    questions.cover(false);
    EXPECT_TRUE(questions.isTicking());
    // Uncovered, four ticks take 50 to 10 and the fifth is the timeout, so the covered time
    // counted for nothing.
    runtime.advance(400ms);
    EXPECT_DOUBLE_EQ(questions.timeLeft(), 10);
    runtime.advance(100ms);
    EXPECT_EQ(timeouts, 1) << "the rest of the bar, not a new one";
    runtime.advance(500ms);
    EXPECT_EQ(afterPauses, 1);

    // Covered in the pause: the pause runs, and the question it leads to waits with a full bar.
    questions.ask();
    judge("answer");
    // Covering does not hold a pause already running: it ends after 500 ms, afterPauses becomes 2.
    questions.cover(true);
    runtime.advance(500ms);
    EXPECT_EQ(afterPauses, 2);
    // A question asked while covered keeps a full bar and no clock until uncovered; then two ticks
    // take it to 80.
    questions.ask();
    runtime.advance(5s);
    EXPECT_DOUBLE_EQ(questions.timeLeft(), 100);
    EXPECT_FALSE(questions.isTicking());
    questions.cover(false);
    runtime.advance(200ms);
    EXPECT_DOUBLE_EQ(questions.timeLeft(), 80);

    // Uncovered after the question was judged, or after the run ended, the clock stays stopped.
    judge("answer");
    questions.cover(true);
    questions.cover(false);
    EXPECT_FALSE(questions.isTicking());
    questions.ask();
    questions.cover(true);
    questions.endRun();
    questions.cover(false);
    EXPECT_FALSE(questions.isTicking());
    runtime.advance(5s);
    EXPECT_EQ(timeouts, 1);
}

// The game also runs with a null store; here only the speech is checked.
TEST(TimedQuestionsVoice, EachJudgementSaysItsTextAndSilenceStopsIt) {
    velmarin::testing::TestRuntime runtime;
    auto owned = std::make_unique<platform::speech::RecordingSpeechSynthesizer>();
    // owned is moved into tts on the next line, so the raw pointer taken first is how the test
    // reads the recorder afterwards.
    auto* synthesizer = owned.get();
    JapaneseTTS tts(std::move(owned), std::make_shared<platform::speech::RecordingAudioSession>());
    TimedQuestions questions({10, 500ms}, nullptr, kBestKey, &tts, [] {});
    questions.ask();
    // A wrong and a right judgement both speak the reading passed as the third argument, in call
    // order.
    questions.judge("miss", "answer", "たべる", [] {});
    questions.ask();
    questions.judge("answer", "answer", "のむ", [] {});
    ASSERT_EQ(synthesizer->spoken().size(), 2u);
    EXPECT_EQ(synthesizer->spoken()[0].text, "たべる");
    EXPECT_EQ(synthesizer->spoken()[1].text, "のむ");
    // Compares with the count before silence, so stops made by earlier calls do not count.
    const int stopsBefore = synthesizer->stopCount();
    questions.silence();
    EXPECT_GT(synthesizer->stopCount(), stopsBefore);
}

}  // namespace
