/*
 * Unit tests for the games' shared helpers, each standing alone: GameRandom's shuffle and bounded
 * draw fed scripted or seeded numbers, the best score kept in an in-memory defaults store, the
 * tenth-of-a-second ticker and the generation-guarded pause, and the points, time-bar tones,
 * answer comparison and slowed voice. Clock tests create a TestRuntime first and move time only
 * through advance, so a tick or a pause fires at an exact millisecond and a test can check the
 * millisecond before it. The scripted source lets a test dictate every raw number a draw consumes,
 * so the expected order can be traced by hand.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <map>
#include <numeric>
#include <vector>

#include "TestRuntime.h"
#include "games/GameBestScore.h"
#include "games/GameFeedback.h"
#include "games/GameGeneration.h"
#include "games/GameRandom.h"
#include "games/GameTicker.h"
#include "system/DefaultsStore.h"
#include "system/speech/RecordingSpeechSynthesizer.h"
#include "tts/JapaneseTTS.h"

using namespace velmarin;
using namespace std::chrono_literals;

namespace {
// A source that answers the given numbers in order.
GameRandom::Source scripted(std::deque<std::uint64_t> numbers) {
    // The queue sits behind a shared_ptr so every copy of the returned callable draws from one
    // position in the script; running out fails the test but still answers 0, so the draw in
    // progress can finish.
    auto queue = std::make_shared<std::deque<std::uint64_t>>(std::move(numbers));
    return [queue] {
        EXPECT_FALSE(queue->empty()) << "the draw asked for more numbers than scripted";
        if (queue->empty()) return std::uint64_t{0};
        const auto next = queue->front();
        queue->pop_front();
        return next;
    };
}
}  // namespace

// The shuffle walks i from the size down to 2 and swaps item i−1 with item draw % i, one draw per
// step: abcd becomes adcb at i = 4, stays at i = 3, and becomes dacb at i = 2, so three draws
// serve four items.
TEST(GameRandom, FisherYatesFromTheBackWithScriptedDraws) {
    // i = 4: j = 9 % 4 = 1; i = 3: j = 2 % 3 = 2 (stays); i = 2: j = 4 % 2 = 0.
    GameRandom random(scripted({9, 2, 4}));
    std::vector<char> items{'a', 'b', 'c', 'd'};
    random.shuffle(items);
    EXPECT_EQ(items, (std::vector<char>{'d', 'a', 'c', 'b'}));
}

// A raw draw is kept only when it falls in a whole block of n values, then taken modulo n; the
// 2^64 values leave the top one over for n = 3, and keeping it would favour 0, so the second draw
// 7 gives 7 % 3 = 1. A bound of 1 answers 0 whatever the draw.
TEST(GameRandom, BoundedDrawRejectsTheUnevenTail) {
    // 2^64 − 1 lies in the last, incomplete block of three and must be drawn again.
    GameRandom random(scripted({~std::uint64_t{0}, 7}));
    EXPECT_EQ(random.below(3), 1u);
    GameRandom one(scripted({12345}));
    EXPECT_EQ(one.below(1), 0u);
}

// Two sources from one seed must give identical shuffles in every round, and 2400 shuffles of four
// items, about 100 for each of the 24 orders, must reach all 24 with every count between 55 and
// 145.
TEST(GameRandom, SeededSourcesRepeatAndEveryOrderComesUp) {
    auto a = GameRandom::seeded(44), b = GameRandom::seeded(44);
    std::map<std::vector<int>, int> seen;
    for (int round = 0; round < 2400; ++round) {
        std::vector<int> x{0, 1, 2, 3}, y{0, 1, 2, 3};
        a.shuffle(x);
        b.shuffle(y);
        ASSERT_EQ(x, y);
        ++seen[x];
    }
    ASSERT_EQ(seen.size(), 24u) << "every permutation of four is reachable";
    for (const auto& [order, count] : seen) EXPECT_NEAR(count, 100, 45);  // uniform within a wide margin
}

// The store already holds 300, yet the object reports 0 until reload, so reading the store is a
// separate step and not part of construction.
TEST(GameBestScore, ReadsTheStoreAndWritesOnlyWhenPassed) {
    auto store = platform::DefaultsStore::inMemory();
    store->setInteger("velmarin_game_rush_best", 300);
    GameBestScore best(store, "velmarin_game_rush_best");
    EXPECT_EQ(best.value(), 0) << "nothing is read before the screen appears";
    best.reload();
    EXPECT_EQ(best.value(), 300);

    store->setInteger("velmarin_game_rush_best", 299);  // marks the store so a write shows
    // offer returns true and writes only for a strictly higher score; the store's 299 staying put
    // shows the equal 300 wrote nothing.
    EXPECT_FALSE(best.offer(300)) << "an equal score is no new best";
    EXPECT_EQ(store->integer("velmarin_game_rush_best"), 299);
    EXPECT_TRUE(best.offer(420));
    EXPECT_EQ(store->integer("velmarin_game_rush_best"), 420) << "written at once, mid-game";
    EXPECT_FALSE(best.offer(120));
    EXPECT_EQ(best.value(), 420);

    // reload takes the store's value even when it differs from the one held in memory, here
    // replacing 420 with 900.
    store->setInteger("velmarin_game_rush_best", 900);  // another screen raised it meanwhile
    best.reload();
    EXPECT_EQ(best.value(), 900);

    GameBestScore fresh(platform::DefaultsStore::inMemory(), "velmarin_game_battle_best");
    fresh.reload();
    EXPECT_EQ(fresh.value(), 0) << "absent reads 0";
    // With no store, offer still keeps the best in memory and reports a new best.
    GameBestScore storeless(nullptr, "velmarin_game_battle_best");
    storeless.reload();
    EXPECT_TRUE(storeless.offer(120));
    EXPECT_EQ(storeless.value(), 120);
}

// The first tick comes a full 100 ms after start, not at once: 99 ms give none, 100 ms give one,
// and the next 900 ms nine more, ten in a second.
TEST(GameTicker, TicksEveryTenthOfASecondUntilStopped) {
    velmarin::testing::TestRuntime runtime;
    int ticks = 0;
    GameTicker ticker([&] { ++ticks; });
    ticker.start();
    runtime.advance(99ms);
    EXPECT_EQ(ticks, 0);
    runtime.advance(1ms);
    EXPECT_EQ(ticks, 1);
    runtime.advance(900ms);
    EXPECT_EQ(ticks, 10);

    // The last tick was at 1000 ms and the clock is at 1050 when start is called again; the old
    // schedule would have ticked at 1100, which the 99 ms check rules out, and the new one ticks
    // at 1150.
    runtime.advance(50ms);
    ticker.start();  // a restart begins the schedule again from now
    runtime.advance(99ms);
    EXPECT_EQ(ticks, 10);
    runtime.advance(1ms);
    EXPECT_EQ(ticks, 11);

    ticker.stop();
    EXPECT_FALSE(ticker.isRunning());
    runtime.advance(5s);
    EXPECT_EQ(ticks, 11);
}

TEST(GameTicker, AStopFromInsideATickEndsIt) {
    velmarin::testing::TestRuntime runtime;
    int ticks = 0;
    std::unique_ptr<GameTicker> ticker;
    // The ticker is held through a pointer so the closure can reach the object it is stored in;
    // the stop in the third tick leaves the remaining 700 ms without a fourth.
    ticker = std::make_unique<GameTicker>([&] {
        if (++ticks == 3) ticker->stop();
    });
    ticker->start();
    runtime.advance(1s);
    EXPECT_EQ(ticks, 3);
}

TEST(GameTicker, ATickAlreadyPostedWhenStoppedNeverRuns) {
    velmarin::testing::TestRuntime runtime;
    int ticks = 0;
    GameTicker ticker([&] { ++ticks; });
    // Stopped in the turn right after the timer fired, when its tick is posted but has not run (a tap
    // judged in between, a screen that went away).
    const auto observer = runtime.loop().addTurnObserver([&] {
        // The observer runs at the end of a loop turn and stops the ticker the first time it finds
        // it running with no tick counted; the ticks check keeps it from acting again.
        if (ticker.isRunning() && ticks == 0) ticker.stop();
    });
    ticker.start();
    runtime.advance(1s);
    // Removed before the checks so no later turn calls the observer, which captures the ticker by
    // reference.
    runtime.loop().removeTurnObserver(observer);
    EXPECT_FALSE(ticker.isRunning()) << "the first firing was seen";
    EXPECT_EQ(ticks, 0) << "the posted tick of a stopped ticker is void";
}

TEST(GameGeneration, APauseRunsOnlyInItsOwnGeneration) {
    velmarin::testing::TestRuntime runtime;
    std::vector<std::string> ran;
    GameGeneration generation;
    const auto first = generation.current();
    // The pause runs its action once, exactly 1 s later, and isPausing is true only until then.
    generation.pause(1s, [&] { ran.push_back("first"); });
    EXPECT_TRUE(generation.isPausing());
    runtime.advance(999ms);
    EXPECT_TRUE(ran.empty());
    runtime.advance(1ms);
    EXPECT_EQ(ran, std::vector<std::string>{"first"});
    EXPECT_FALSE(generation.isPausing());

    generation.pause(900ms, [&] { ran.push_back("stale"); });
    // advance hands out a new token and makes the old one stale, and a pause begun under the old
    // token is dropped when its time comes.
    const auto second = generation.advance();  // a replay, a reload, the screen going away
    EXPECT_NE(first, second);
    EXPECT_TRUE(generation.isCurrent(second));
    EXPECT_FALSE(generation.isCurrent(first));
    runtime.advance(10s);
    EXPECT_EQ(ran, std::vector<std::string>{"first"}) << "an ended generation's pause never runs";

    {
        // Destroying the GameGeneration before its second passes is enough to keep its pause from
        // running.
        GameGeneration gone;
        gone.pause(1s, [&] { ran.push_back("gone"); });
    }
    runtime.advance(10s);
    EXPECT_EQ(ran, std::vector<std::string>{"first"}) << "nor does the pause of a game destroyed";
}

TEST(GameFeedback, PointsToneAndAnswerText) {
    const std::pair<std::int64_t, std::int64_t> points[] = {{1, 120}, {2, 140}, {3, 160}, {4, 180}, {10, 300}, {0, 100}};
    // The table fits 100 + 20 × combo: a combo of 1 scores 120, 10 scores 300 and 0 scores 100.
    for (auto [combo, expected] : points) EXPECT_EQ(gamePoints(combo), expected) << combo;

    // The battle's bar after n ticks of 100/70: ochre from the 35th (exactly 50), seal from the 53rd.
    const double step = 100.0 / 70;
    // Subtracts the step tick by tick rather than multiplying, so the value carries the float
    // error of repeated subtraction: 34 ticks leave about 51.43, 35 about 50, 52 about 25.71 and
    // 53 about 24.29.
    auto after = [&](int ticks) {
        double left = 100;
        for (int i = 0; i < ticks; ++i) left -= step;
        return timeBarTone(left);
    };
    EXPECT_EQ(after(34), TimeBarTone::matcha);
    EXPECT_EQ(after(35), TimeBarTone::ochre);
    EXPECT_EQ(after(52), TimeBarTone::ochre);
    EXPECT_EQ(after(53), TimeBarTone::seal);
    // A value below zero still maps to the last tone rather than failing.
    EXPECT_EQ(timeBarTone(-0.5), TimeBarTone::seal);

    // Texts compare equal across Unicode composition forms but not across letter case or a
    // trailing space.
    EXPECT_TRUE(sameAnswerText("ăn", "a\xCC\x86n")) << "precomposed and decomposed are one text";
    EXPECT_FALSE(sameAnswerText("to eat", "To eat")) << "case counts";
    EXPECT_FALSE(sameAnswerText("to eat", "to eat "));
}

TEST(GameFeedback, VoiceSpeaksAtTheGamesRateAndStops) {
    auto owned = std::make_unique<platform::speech::RecordingSpeechSynthesizer>();
    // The raw pointer is taken before ownership moves into JapaneseTTS, so the test can read the
    // recording while tts lives.
    auto* synthesizer = owned.get();
    JapaneseTTS tts(std::move(owned), std::make_shared<platform::speech::RecordingAudioSession>());
    GameVoice voice(&tts);
    voice.speak("たべる");
    ASSERT_EQ(synthesizer->spoken().size(), 1u);
    EXPECT_EQ(synthesizer->spoken()[0].text, "たべる");
    // Game speech runs at 0.85 of the platform's default rate.
    EXPECT_FLOAT_EQ(synthesizer->spoken()[0].rate, 0.85f * platform::speech::kDefaultSpeechRate);
    // Compared with the count before the call rather than with zero, so any stop made earlier does
    // not decide the check.
    const int stopsBefore = synthesizer->stopCount();
    voice.stop();
    EXPECT_GT(synthesizer->stopCount(), stopsBefore);
    // A default-built GameVoice has no synthesiser, and speak and stop must do nothing rather than
    // call through it.
    GameVoice silent;
    silent.speak("何も");  // no synthesiser: nothing to call, nothing to crash
    silent.stop();
}
