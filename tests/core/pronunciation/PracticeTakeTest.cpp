/*
 * Covers the state a practice take keeps between recorder events: a rolling window of input levels
 * held only while recording, and a result produced when recording stops. recordingChanged(true, …)
 * clears both, levelChanged keeps a level only when its flag says recording, and
 * recordingChanged(false, …) passes target, transcript and peak to SpeechScorer::evaluate. Results
 * are compared with direct evaluate calls rather than fixed numbers, so scorer changes do not
 * break these tests.
 */
#include "pronunciation/PracticeTake.h"

#include <gtest/gtest.h>

#include "pronunciation/SpeechScorer.h"

using namespace velmarin;

TEST(PracticeTake, KeepsTheLatestSixtyLevelsOfTheRunningTakeOnly) {
    PracticeTake take;
    take.levelChanged(0.3, false);
    EXPECT_TRUE(take.levels().empty()) << "a level while not recording is dropped";

    take.recordingChanged(true, "せんせい", "", 0);
    // Sixty-one levels into a window of sixty: the first, 0.01, is dropped, leaving 0.02 through
    // 0.61 in arrival order.
    for (int i = 1; i <= 61; ++i) take.levelChanged(i / 100.0, true);
    ASSERT_EQ(take.levels().size(), 60u);
    EXPECT_DOUBLE_EQ(take.levels().front(), 0.02) << "the oldest one went";
    EXPECT_DOUBLE_EQ(take.levels().back(), 0.61);

    // Stopping keeps the window as it was, so the history stays on show after the take ends.
    take.recordingChanged(false, "せんせい", "せんせい", 0.61);
    take.levelChanged(0.7, false);
    EXPECT_EQ(take.levels().size(), 60u) << "a late level after the take changes nothing";
    take.recordingChanged(true, "せんせい", "", 0);
    EXPECT_TRUE(take.levels().empty()) << "the next take starts from an empty history";
}

TEST(PracticeTake, ScoresTheTranscriptAsGivenWithThePeak) {
    struct Case { const char* transcript; double peak; };
    const Case cases[] = {
        {"せんせい", 0.3},
        {"せんせい", 0.001},  // a whisper
        {"   ", 0.2},        // only blanks: scored (a blank take)
        {"先生", 0.2},       // kanji as the recogniser wrote them: no heard morae
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.transcript);
        PracticeTake take;
        take.recordingChanged(true, "せんせい", "", 0);
        // With a target free of marks the stored result must equal a direct evaluate call on the
        // same three arguments.
        take.recordingChanged(false, "せんせい", c.transcript, c.peak);
        ASSERT_TRUE(take.result().has_value());
        EXPECT_EQ(*take.result(), SpeechScorer::evaluate("せんせい", c.transcript, c.peak));
    }
    // A stop with no start before it still scores, and a blank transcript shows the scorer's
    // no-sound text.
    PracticeTake blank;
    blank.recordingChanged(false, "せんせい", "   ", 0.2);
    ASSERT_TRUE(blank.result());
    EXPECT_EQ(blank.result()->transcript, "(Không thu được âm)");

    PracticeTake matched;
    matched.recordingChanged(false, "せんせい", "せんせい", 0.3);
    EXPECT_EQ(matched.result()->grade, SpeechEvaluationResult::Grade::s);
    EXPECT_EQ(matched.result()->transcript, "せんせい");
}

// Punctuation is written, not said: a sentence read out whole scores as its words do, whether the
// target or the recogniser's transcript carries the marks.
TEST(PracticeTake, PunctuationIsLeftOutOfTheScore) {
    struct Case { const char* target; const char* transcript; };
    const Case cases[] = {
        {"こんにちは。", "こんにちは"},
        {"こんにちは", "こんにちは。"},
        {"「はい」、そうです！", "はいそうです"},
        {"ええ…そうですね？", "ええ、そうですね。"},
        {"はい! そうです.", "はいそうです"},
    };
    // The loop relies on every exact take scoring alike whatever its words, so one exact reference
    // serves all five targets.
    const SpeechEvaluationResult perfect = SpeechScorer::evaluate("はいそうです", "はいそうです", 0.3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        PracticeTake take;
        take.recordingChanged(false, c.target, c.transcript, 0.3);
        ASSERT_TRUE(take.result().has_value());
        EXPECT_EQ(take.result()->phoneticScore, 100);
        EXPECT_EQ(take.result()->rhythmScore, perfect.rhythmScore);
        EXPECT_EQ(take.result()->overallScore, perfect.overallScore);
        for (const MoraScore& mora : take.result()->moraBreakdown) EXPECT_EQ(mora.status, MoraScore::Status::perfect) << mora.expected;
    }
    // A mark never hides a missing word: the first sentence alone against both is not a perfect take.
    PracticeTake half;
    // Marks are dropped, not counted as matches, so leaving out そうです still costs points.
    half.recordingChanged(false, "はい。そうです。", "はい", 0.3);
    EXPECT_LT(half.result()->overallScore, perfect.overallScore);
}

TEST(PracticeTake, AnEmptyTranscriptKeepsNoResultAndABeginningClearsTheLast) {
    PracticeTake take;
    take.recordingChanged(false, "あめ", "あめ", 0.2);
    ASSERT_TRUE(take.result());
    // An empty transcript scores nothing, so the earlier result for あめ is left in place.
    take.recordingChanged(false, "あめ", "", 0.2);
    EXPECT_TRUE(take.result()) << "a take that ends without a transcript scores nothing and leaves the last one";
    take.recordingChanged(true, "あめ", "", 0);
    EXPECT_FALSE(take.result());
    // After a start has cleared the result, an empty stop leaves it empty.
    take.recordingChanged(false, "あめ", "", 0.4);
    EXPECT_FALSE(take.result());
}

TEST(PracticeTake, ListensToTheReadingElseTheWrittenForm) {
    // The reading is used when it is non-empty; otherwise the written form, even when that is
    // empty too.
    EXPECT_EQ(PracticeTake::listenText("先生", "せんせい"), "せんせい");
    EXPECT_EQ(PracticeTake::listenText("先生", ""), "先生");
    EXPECT_EQ(PracticeTake::listenText("", ""), "");
}
