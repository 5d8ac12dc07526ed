/*
 * Checks that JapaneseTTS hands only non-empty texts to a recording synthesizer, in Japanese, at a
 * scaled rate and with a pause after each one, and that it reports a sequence's end once, after
 * the last utterance of a sequence that asked for it. The recorder's finishNext, finishAll and
 * reportFinished let each test choose when and in what order finishes arrive, so cut-off sequences
 * and late reports can be staged. A shared recording audio session shows how often the session is
 * set up.
 */
#include <gtest/gtest.h>

#include "system/speech/RecordingSpeechSynthesizer.h"
#include "tts/JapaneseTTS.h"

using namespace velmarin;
using namespace velmarin::platform::speech;

namespace {
// The raw synthesizer pointer stays good only while tts owns it; the end callback captures this,
// so a fixture must stay where it was built and never be copied or moved.
struct SpeechFixture {
    RecordingSpeechSynthesizer* synthesizer = nullptr;
    std::shared_ptr<RecordingAudioSession> session = std::make_shared<RecordingAudioSession>();
    std::unique_ptr<JapaneseTTS> tts;
    int ends = 0;

    SpeechFixture() {
        auto owned = std::make_unique<RecordingSpeechSynthesizer>();
        synthesizer = owned.get();
        tts = std::make_unique<JapaneseTTS>(std::move(owned), session);
        tts->setOnSequenceEnd([this] { ++ends; });
    }
    // Collects the text of every utterance the recorder has taken, in the order taken.
    std::vector<std::string> texts() const {
        std::vector<std::string> result;
        for (const auto& utterance : synthesizer->spoken()) result.push_back(utterance.text);
        return result;
    }
};
}  // namespace

TEST(JapaneseTTS, SequenceEndsOnceAfterTheLastCountedUtterance) {
    SpeechFixture f;
    f.tts->speakSequence({"犬", "", "いぬ"}, 0.85f, true);
    EXPECT_EQ(f.texts(), (std::vector<std::string>{"犬", "いぬ"})) << "empty texts are never handed over";
    for (const auto& utterance : f.synthesizer->spoken()) {
        EXPECT_EQ(utterance.language, "ja-JP");
        // The rate factor passed in multiplies kDefaultSpeechRate, so 0.85 gives 0.85 ×
        // kDefaultSpeechRate on every utterance.
        EXPECT_FLOAT_EQ(utterance.rate, 0.85f * kDefaultSpeechRate);
        EXPECT_EQ(utterance.postDelay, std::chrono::milliseconds(350));
    }
    // The end comes only with the last counted utterance: ends stays 0 after the first finish and
    // reaches 1 after the second.
    ASSERT_TRUE(f.synthesizer->finishNext());
    EXPECT_EQ(f.ends, 0);
    ASSERT_TRUE(f.synthesizer->finishNext());
    EXPECT_EQ(f.ends, 1);
}

TEST(JapaneseTTS, SilentSequenceNeverEnds) {
    SpeechFixture f;
    f.tts->speakSequence({"一", "二"}, 0.85f, false);
    f.synthesizer->finishAll();
    EXPECT_EQ(f.ends, 0);
    // Its silent finishes do not eat into a later counted sequence either.
    f.tts->speakSequence({"三"}, 0.85f, true);
    f.synthesizer->finishAll();
    EXPECT_EQ(f.ends, 1);
}

TEST(JapaneseTTS, NothingToSayEndsAtOnceOnlyWhenNotifying) {
    struct Case { std::vector<std::string> texts; bool notify; int ends; };
    // An empty list and a list of only empty texts both leave nothing to say; ends is read
    // straight after the call, with no finish driven.
    const Case cases[] = {{{}, true, 1}, {{"", ""}, true, 1}, {{""}, false, 0}};
    for (const auto& c : cases) {
        SpeechFixture f;
        f.tts->speakSequence(c.texts, 0.85f, c.notify);
        EXPECT_EQ(f.ends, c.ends);
        EXPECT_TRUE(f.synthesizer->spoken().empty());
    }
}

TEST(JapaneseTTS, SpeakCutsOffASequenceAndNeverReportsAnEnd) {
    SpeechFixture f;
    f.tts->speakSequence({"一", "二"}, 0.85f, true);
    const int stopsBefore = f.synthesizer->stopCount();
    // A single speak stops whatever is playing, leaves only its own utterance queued, and has no
    // pause after it.
    f.tts->speak("猫", 0.85f);
    EXPECT_EQ(f.synthesizer->stopCount(), stopsBefore + 1);
    ASSERT_EQ(f.synthesizer->queued().size(), 1u);
    EXPECT_EQ(f.synthesizer->queued().front().text, "猫");
    EXPECT_EQ(f.synthesizer->queued().front().postDelay, std::chrono::milliseconds(0));
    f.synthesizer->finishAll();
    EXPECT_EQ(f.ends, 0);
}

// A sequence cut off by the next one must not hold back that one's end (the hands-free study mode
// would otherwise stall on the card after an interruption).
TEST(JapaneseTTS, InterruptedSequenceDoesNotHoldBackTheNextOnesEnd) {
    SpeechFixture f;
    f.tts->speakSequence({"一", "二", "三"}, 0.85f, true);
    ASSERT_TRUE(f.synthesizer->finishNext());  // "一" spoken; "二" and "三" will be cut off
    f.tts->speakSequence({"四", "五"}, 0.85f, true);
    f.synthesizer->finishAll();
    EXPECT_EQ(f.ends, 1);
}

TEST(JapaneseTTS, LateReportOfACutOffUtteranceIsIgnored) {
    SpeechFixture f;
    f.tts->speakSequence({"一"}, 0.85f, true);
    // The cut-off utterance keeps its id, so its finish can be reported after the next sequence
    // has replaced it; the count must go by id, not by the order reports arrive.
    const Utterance cutOff = f.synthesizer->queued().front();
    f.tts->speakSequence({"二", "三"}, 0.85f, true);
    // The platform's report of "一" raced the stop and arrives first: it must not count for "二".
    f.synthesizer->reportFinished(cutOff.id);
    ASSERT_TRUE(f.synthesizer->finishNext());  // "二"
    EXPECT_EQ(f.ends, 0);
    ASSERT_TRUE(f.synthesizer->finishNext());  // "三"
    EXPECT_EQ(f.ends, 1);
}

TEST(JapaneseTTS, StopForgetsCountsAndSilencesAtOnce) {
    SpeechFixture f;
    f.tts->speakSequence({"一", "二"}, 0.85f, true);
    f.tts->stop();
    EXPECT_TRUE(f.synthesizer->queued().empty());
    f.tts->speakSequence({"三"}, 0.85f, true);
    f.synthesizer->finishAll();
    EXPECT_EQ(f.ends, 1);
}

TEST(JapaneseTTS, AudioSessionIsSetUpOnceEvenWhenItFails) {
    SpeechFixture f;
    // With every session call failing, setup is still tried only on the first speech: one category
    // call and one activation across three calls.
    f.session->failEveryCall = true;
    f.tts->stop();
    EXPECT_TRUE(f.session->categoryCalls.empty()) << "stop alone sets nothing up";
    f.tts->speak("一", 1.0f);
    f.tts->speakSequence({"二"}, 1.0f, true);
    f.tts->speak("三", 1.0f);
    ASSERT_EQ(f.session->categoryCalls.size(), 1u);
    EXPECT_EQ(f.session->categoryCalls[0].category, AudioCategory::playback);
    EXPECT_EQ(f.session->categoryCalls[0].mode, AudioMode::spokenAudio);
    EXPECT_EQ(unsigned(f.session->categoryCalls[0].options), 2u);
    EXPECT_EQ(f.session->activeCalls, std::vector<bool>{true});
    EXPECT_EQ(f.texts().size(), 3u) << "speech is attempted although the session failed";
}
