/*
 * Tests the speech synthesisers through their finish reports. Each test attaches a Finishes
 * collector, queues utterances with speak, waits on the collector until enough ids have arrived,
 * and then compares their order. The silent synthesiser and a test backend built on the queued
 * base check ordering, failed renders, pauses and stopImmediately. The eSpeak tests check the rate
 * mapping and real synthesis with the samples discarded. Finishes is built before the first speak,
 * so every report has a handler to reach.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "system/speech/EspeakSpeechSynthesizer.h"
#include "system/speech/QueuedSpeechSynthesizer.h"

using namespace velmarin::platform::speech;
using namespace std::chrono_literals;

namespace {
// Collects finish reports from the synthesiser's thread.
class Finishes {
public:
    explicit Finishes(SpeechSynthesizer& synthesizer) {
        // The handler runs on the synthesiser's thread, so each push is taken under the mutex and
        // wakes any waiting waitFor; it captures this, so the collector must outlive every report.
        synthesizer.setFinishHandler([this](std::uint64_t id) {
            std::lock_guard lock(mutex_);
            ids_.push_back(id);
            changed_.notify_all();
        });
    }
    bool waitFor(std::size_t count, std::chrono::milliseconds timeout = 10s) {
        std::unique_lock lock(mutex_);
        // Returns false when the timeout passes with fewer than count ids, which lets a test
        // assert that a report never came; the predicate also absorbs spurious wake-ups.
        return changed_.wait_for(lock, timeout, [&] { return ids_.size() >= count; });
    }
    std::vector<std::uint64_t> ids() {
        std::lock_guard lock(mutex_);
        // Returns a copy taken under the lock, so a comparison never races with a late report.
        return ids_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::uint64_t> ids_;
};

Utterance utterance(std::uint64_t id, std::string text, float rate = kDefaultSpeechRate,
                    std::chrono::milliseconds pause = 0ms) {
    // Every utterance uses the ja-JP voice; rate and trailing pause default to the normal rate and
    // no pause.
    return Utterance{id, std::move(text), "ja-JP", rate, pause};
}
}  // namespace

TEST(SilentSpeechSynthesizer, ReportsEveryUtteranceInOrder) {
    SilentSpeechSynthesizer synthesizer;
    Finishes finishes(synthesizer);
    synthesizer.speak(utterance(1, "いち"));
    synthesizer.speak(utterance(2, "に", kDefaultSpeechRate, 5ms));
    synthesizer.speak(utterance(3, "さん"));
    ASSERT_TRUE(finishes.waitFor(3));
    EXPECT_EQ(finishes.ids(), (std::vector<std::uint64_t>{1, 2, 3}));
}

TEST(SilentSpeechSynthesizer, StopDropsTheQueueAndCutsThePause) {
    SilentSpeechSynthesizer synthesizer;
    Finishes finishes(synthesizer);
    // A long pause keeps the first utterance unfinished until the stop cuts it off.
    synthesizer.speak(utterance(1, "いち", kDefaultSpeechRate, 60s));
    synthesizer.speak(utterance(2, "に"));
    synthesizer.stopImmediately();
    synthesizer.speak(utterance(3, "さん"));
    ASSERT_TRUE(finishes.waitFor(1));
    // Only 3, spoken after the stop, reports: the first, still in its 60 s pause, and the queued
    // second are dropped unreported, and the 100 ms wait shows no second id follows.
    EXPECT_FALSE(finishes.waitFor(2, 100ms));
    EXPECT_EQ(finishes.ids(), (std::vector<std::uint64_t>{3}));
}

namespace {
// A backend that cannot speak "hỏng" and holds "dài" until a stop cuts it off.
class FlakyBackend final : public QueuedSpeechSynthesizer {
public:
    ~FlakyBackend() override { shutDown(); }
    std::string_view backendName() const override { return "flaky"; }
    std::atomic<bool> holding{false};

protected:
    bool render(const Utterance& u, const std::atomic<bool>& cancelled) override {
        if (u.text == "hỏng") return false;
        if (u.text == "dài") {
            // Set before the spin so the test knows render is under way and the stop will land
            // mid-utterance rather than before it.
            holding = true;
            while (!cancelled) std::this_thread::yield();
            return false;
        }
        return !cancelled;
    }
};
}  // namespace

TEST(QueuedSpeechSynthesizer, AFailedUtteranceIsReportedAtOnceAndACutOffOneNever) {
    FlakyBackend synthesizer;
    Finishes finishes(synthesizer);
    synthesizer.speak(utterance(1, "いち"));
    synthesizer.speak(utterance(2, "hỏng", kDefaultSpeechRate, 60s));  // its pause is skipped
    synthesizer.speak(utterance(3, "さん"));
    ASSERT_TRUE(finishes.waitFor(3));
    EXPECT_EQ(finishes.ids(), (std::vector<std::uint64_t>{1, 2, 3}));

    synthesizer.speak(utterance(4, "dài"));
    while (!synthesizer.holding) std::this_thread::yield();
    synthesizer.stopImmediately();
    synthesizer.speak(utterance(5, "ご"));
    ASSERT_TRUE(finishes.waitFor(4));
    // 4 is absent because it was cut off, and 5, queued after the stop, follows 3.
    EXPECT_EQ(finishes.ids(), (std::vector<std::uint64_t>{1, 2, 3, 5}));
}

TEST(EspeakSpeechSynthesizer, RateScalesFromTheLibraryDefault) {
    EXPECT_EQ(EspeakSpeechSynthesizer::wordsPerMinute(kDefaultSpeechRate), 175);
    // 0.85 × 175 = 148.75, which comes out as 149.
    EXPECT_EQ(EspeakSpeechSynthesizer::wordsPerMinute(0.85f * kDefaultSpeechRate), 149);
    EXPECT_EQ(EspeakSpeechSynthesizer::wordsPerMinute(kMinimumSpeechRate), 80);
    EXPECT_EQ(EspeakSpeechSynthesizer::wordsPerMinute(kMaximumSpeechRate), 350);
    EXPECT_EQ(EspeakSpeechSynthesizer::wordsPerMinute(10.0f), 450);
}

// Synthesises for real (samples dropped), so the Japanese voice, the rate and cancellation are the
// library's own behaviour, not ours.
TEST(EspeakSpeechSynthesizer, SpeaksJapaneseSlowerAtLowerRateAndStopsMidway) {
    auto started = EspeakSpeechSynthesizer::start(EspeakSpeechSynthesizer::Output::discard);
    ASSERT_TRUE(started) << started.error().message;
    auto& synthesizer = **started;
    EXPECT_FALSE(EspeakSpeechSynthesizer::start(EspeakSpeechSynthesizer::Output::discard))
        << "the library is one per process";
    Finishes finishes(synthesizer);

    synthesizer.speak(utterance(1, "こんにちは"));
    ASSERT_TRUE(finishes.waitFor(1));
    const auto normal = synthesizer.samplesSynthesised();
    // More than a quarter second of samples shows the kana were voiced.
    EXPECT_GT(normal, std::uint64_t(synthesizer.sampleRate() / 4)) << "kana are spoken, not skipped";

    synthesizer.speak(utterance(2, "こんにちは", 0.85f * kDefaultSpeechRate));
    ASSERT_TRUE(finishes.waitFor(2));
    // samplesSynthesised is cumulative, so the second utterance's share is the difference from
    // normal.
    EXPECT_GT(synthesizer.samplesSynthesised() - normal, normal) << "a lower rate speaks longer";

    std::string words;
    for (int i = 0; i < 200; ++i) words += "ありがとうございます。";
    synthesizer.speak(utterance(3, words));
    // The long text is still being synthesised when the stop lands, so 3 gets no report and 4
    // comes next.
    synthesizer.stopImmediately();
    synthesizer.speak(utterance(4, "はい"));
    ASSERT_TRUE(finishes.waitFor(3));
    EXPECT_EQ(finishes.ids(), (std::vector<std::uint64_t>{1, 2, 4}));
}
