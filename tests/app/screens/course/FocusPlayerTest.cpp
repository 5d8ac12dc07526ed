// The hands-free player without its screen, on a manual clock, speaking into a recording synthesiser:
// scripts of steps (an operation, then time passing) checked against the card shown, play, the end
// of the deck and what was newly spoken.
#include "screens/course/FocusPlayer.h"

#include <gtest/gtest.h>

#include <thread>

#include "TestRuntime.h"
#include "system/speech/RecordingSpeechSynthesizer.h"
#include "tts/JapaneseTTS.h"

using namespace velmarin;
using namespace std::chrono_literals;
namespace vt = velmarin::testing;
using platform::speech::RecordingSpeechSynthesizer;
using Texts = std::vector<std::string>;

namespace {

Card card(std::string key, std::string reading, std::string expression, std::optional<std::string> example = {}) {
    Card c;
    c.itemKey = "vocab:" + key;
    c.expression = std::move(expression);
    c.reading = std::move(reading);
    c.meaning = "nghĩa";
    c.exampleJa = std::move(example);
    return c;
}

// あ with an example, a word with no reading, a reading with a middle dot.
std::vector<Card> threeCards() {
    return {card("a", "あ", "亜", "あの例"), card("b", "", "ビー"), card("c", "コーヒー・ショップ", "珈琲店")};
}

enum class Op { none, play, next, back, mute, loop, example, restart, hold, release, tap, speechEnds };

struct Step {
    Op op;
    runtime::Duration pass;
    std::size_t index;
    bool playing, finished;
    Texts spoken;  // handed to the synthesiser during the step
};

class FocusPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto owned = std::make_unique<RecordingSpeechSynthesizer>();
        synthesizer = owned.get();
        tts = std::make_unique<JapaneseTTS>(std::move(owned), std::make_shared<platform::speech::RecordingAudioSession>());
    }
    void TearDown() override {
        player.reset();
        runtime.runUntilIdle();
    }
    void open(std::vector<Card> cards) {
        player = FocusPlayer::make(std::move(cards), tts.get());
        player->appear();
    }
    void apply(Op op) {
        switch (op) {
            case Op::none: break;
            case Op::play: player->togglePlay(); break;
            case Op::next: player->advance(); break;
            case Op::back: player->back(); break;
            case Op::mute: player->toggleMute(); break;
            case Op::loop: player->toggleLoop(); break;
            case Op::example: player->toggleReadExample(); break;
            case Op::restart: player->restart(); break;
            case Op::hold: player->setHold(true); break;
            case Op::release: player->setHold(false); break;
            case Op::tap: player->speakCurrent(); break;
            case Op::speechEnds: synthesizer->finishAll(); break;
        }
    }
    void pass(runtime::Duration by) {
        runtime.runUntilIdle();
        runtime.advance(by);
        runtime.runUntilIdle();
    }
    Texts newlySpoken() {
        Texts texts;
        const auto& all = synthesizer->spoken();
        for (; seen < all.size(); ++seen) texts.push_back(all[seen].text);
        return texts;
    }
    void run(const std::vector<Step>& script) {
        for (std::size_t i = 0; i < script.size(); ++i) {
            const Step& step = script[i];
            SCOPED_TRACE("step " + std::to_string(i + 1));
            apply(step.op);
            pass(step.pass);
            EXPECT_EQ(player->index(), step.index);
            EXPECT_EQ(player->playing(), step.playing);
            EXPECT_EQ(player->finished(), step.finished);
            EXPECT_EQ(newlySpoken(), step.spoken);
            ASSERT_FALSE(player->finished() && player->playing());
        }
    }

    vt::TestRuntime runtime;
    RecordingSpeechSynthesizer* synthesizer = nullptr;
    std::unique_ptr<JapaneseTTS> tts;
    std::shared_ptr<FocusPlayer> player;
    std::size_t seen = 0;
};

const Texts kA{"あ", "あの例"}, kB{"ビー"}, kC{"コーヒー ショップ"};

}  // namespace

TEST_F(FocusPlayerTest, WithSoundItMovesHalfASecondAfterSpeechAndHoldsOnTheCardWhilePressed) {
    open(threeCards());
    run({
        {Op::none, 10s, 0, false, false, {}},        // opens paused; nothing said
        {Op::tap, 0s, 0, false, false, kA},           // a tap speaks, paused or not
        {Op::speechEnds, 1s, 0, false, false, {}},    // paused: the wait moves nothing
        {Op::play, 0s, 0, true, false, kA},
        {Op::speechEnds, 499ms, 0, true, false, {}},
        {Op::none, 1ms, 1, true, false, kB},          // no reading: the expression is said
        {Op::speechEnds, 200ms, 1, true, false, {}},
        // Next by hand within the wait moves one card, and the wait then moves one more: past the end.
        {Op::next, 300ms, 2, false, true, kC},
        {Op::play, 0s, 2, true, false, kC},           // finished, play: the last card again
        {Op::back, 0s, 1, true, false, kB},
        {Op::hold, 0s, 1, true, false, {}},
        {Op::speechEnds, 1s, 1, true, false, {}},     // held: the advance waits for the release
        {Op::release, 0s, 2, true, false, kC},        // and comes once
        {Op::none, 5s, 2, true, false, {}},
        {Op::loop, 0s, 2, true, false, {}},
        {Op::speechEnds, 500ms, 0, true, false, kA},  // looping: back to the first card, spoken
        {Op::back, 0s, 0, true, false, {}},           // nothing before the first
        {Op::example, 0s, 0, true, false, {}},
        {Op::tap, 0s, 0, true, false, {"あ"}},        // the example only while reading it is on
        {Op::play, 0s, 0, false, false, {}},          // pause
        {Op::speechEnds, 1s, 0, false, false, {}},
        {Op::next, 0s, 1, false, false, {}},          // paused: steps without speaking
        {Op::next, 0s, 2, false, false, {}},
        {Op::next, 0s, 2, false, true, {}},           // looping but paused: the last next finishes
        {Op::back, 0s, 1, false, false, {}},          // finished, previous: the card before, paused
        {Op::next, 0s, 2, false, false, {}},
        {Op::next, 0s, 2, false, true, {}},
        {Op::restart, 0s, 0, true, false, {"あ"}},    // restart plays from the first card
    });
    EXPECT_GE(synthesizer->stopCount(), 3);
}

TEST_F(FocusPlayerTest, MutedItMovesEveryFourSecondsAndAHoldFreezesTheCount) {
    open(threeCards());
    run({
        {Op::mute, 0s, 0, false, false, {}},
        {Op::tap, 0s, 0, false, false, {}},            // muted: a tap says nothing
        {Op::play, 3500ms, 0, true, false, {}},
        {Op::none, 500ms, 1, true, false, {}},         // the eighth tick
        {Op::none, 1500ms, 1, true, false, {}},
        {Op::hold, 10s, 1, true, false, {}},           // frozen at 1.5 s
        {Op::release, 2s, 1, true, false, {}},         // 3.5 s
        {Op::none, 500ms, 2, true, false, {}},
        {Op::hold, 0s, 2, true, false, {}},
        {Op::mute, 0s, 2, true, false, {}},            // sound on while held: nothing said
        {Op::release, 10s, 2, true, false, {}},        // and after the release it stays silent
        {Op::next, 0s, 2, false, true, {}},
    });
    EXPECT_DOUBLE_EQ(player->silentElapsed(), 0);
}

TEST_F(FocusPlayerTest, EmptyDecksAndCardsWithNothingToSay) {
    open({});
    EXPECT_EQ(player->current(), nullptr);
    EXPECT_EQ(player->progressText(), "1/0");
    run({
        {Op::play, 0s, 0, true, false, {}},
        {Op::next, 0s, 0, false, true, {}},
        {Op::play, 0s, 0, true, false, {}},
        {Op::mute, 4s, 0, false, true, {}},  // muted, the ticker finishes it too
    });
    EXPECT_EQ(player->progressText(), "0/0");

    // Neither reading nor expression: the end of speech comes at once, and the player moves on.
    open({card("x", "", ""), card("a", "あ", "亜", "")});
    run({
        {Op::play, 499ms, 0, true, false, {}},
        {Op::none, 1ms, 1, true, false, {"あ"}},  // an empty example is not said
    });
}

TEST_F(FocusPlayerTest, SpeechEndingOffTheMainThreadOrAfterTheScreenWentTouchesNothing) {
    open(threeCards());
    player->togglePlay();
    // The synthesiser reports on its own thread: the callback only posts.
    std::thread([callback = tts->onSequenceEnd()] { callback(); }).join();
    EXPECT_EQ(player->index(), 0u);
    pass(500ms);
    EXPECT_EQ(player->index(), 1u);

    // Leaving the screen mid-speech: speech stops, the callback goes, a wait already started does nothing.
    synthesizer->finishAll();
    runtime.runUntilIdle();  // the wait has started
    const int stops = synthesizer->stopCount();
    player->disappear();
    EXPECT_FALSE(tts->onSequenceEnd());
    EXPECT_GT(synthesizer->stopCount(), stops);
    pass(1s);
    EXPECT_EQ(player->index(), 1u);
    EXPECT_FALSE(player->playing());

    // The player itself gone with a report posted and a wait pending: both find nothing to touch.
    player->appear();
    player->togglePlay();
    auto callback = tts->onSequenceEnd();
    synthesizer->finishAll();
    runtime.runUntilIdle();
    callback();
    player.reset();
    pass(1s);
}

TEST_F(FocusPlayerTest, AReportOfACutOffCardMovesNothing) {
    open(threeCards());
    player->togglePlay();
    const std::uint64_t cutOff = synthesizer->spoken().back().id;  // the example of the first card
    player->advance();                                             // by hand: the second card cuts it off
    synthesizer->reportFinished(cutOff);                           // a report that raced the stop
    pass(1s);
    EXPECT_EQ(player->index(), 1u);
    synthesizer->finishNext();
    pass(500ms);
    EXPECT_EQ(player->index(), 2u);
}

TEST_F(FocusPlayerTest, KeysAndTheirPhases) {
    open(threeCards());
    struct Case { std::string key; ui::KeyPhase phase; bool handled; };
    const Case cases[] = {
        {"space", ui::KeyPhase::down, true},      {"space", ui::KeyPhase::repeat, false},
        {"rightArrow", ui::KeyPhase::down, true}, {"leftArrow", ui::KeyPhase::down, true},
        {"l", ui::KeyPhase::down, true},          {"l", ui::KeyPhase::repeat, true},
        {"e", ui::KeyPhase::down, true},          {"m", ui::KeyPhase::repeat, true},
        {"m", ui::KeyPhase::up, false},           {"L", ui::KeyPhase::down, false},
        {"x", ui::KeyPhase::down, false},
    };
    for (const Case& c : cases) EXPECT_EQ(player->handleKey(c.key, c.phase), c.handled) << c.key;
    EXPECT_TRUE(player->playing());
    EXPECT_EQ(player->index(), 0u);   // right then left
    EXPECT_FALSE(player->loop());     // flipped twice
    EXPECT_FALSE(player->readExample());
    EXPECT_TRUE(player->muted());
}
