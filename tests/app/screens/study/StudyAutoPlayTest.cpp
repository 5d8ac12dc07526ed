#include "screens/study/StudyAutoPlay.h"

#include <tuple>

#include <gtest/gtest.h>

#include "ShellFixture.h"
#include "screens/study/StudyView.h"
#include "stores/StreakStore.h"
#include "system/speech/RecordingSpeechSynthesizer.h"
#include "tts/JapaneseTTS.h"
#include "RecordedVoice.h"

using namespace velmarin;
using namespace std::chrono_literals;
namespace vt = velmarin::testing;
using platform::speech::RecordingSpeechSynthesizer;

namespace {
Card card(std::string reading, std::optional<std::string> example = std::nullopt, std::string expression = "語") {
    Card c = vt::makeCard("vocab:" + reading, std::move(expression), "nghĩa");
    c.reading = std::move(reading);
    c.exampleJa = std::move(example);
    return c;
}
std::string repeated(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}
}  // namespace

TEST(StudyAutoPlay, FallbackDelay) {
    using V = std::vector<std::string>;
    struct Case { V texts; std::int64_t ms; };
    const Case cases[] = {
        {{"がっこう"}, 4500},                                                        // 4 characters, 12 bytes
        {{repeated("あ", 20), repeated("か", 30)}, 6000},                            // 50 × 90 + 1500
        {{repeated("あ", 33)}, 4500},
        {{repeated("あ", 34)}, 4560},
        {{repeated("あ", 150), repeated("い", 150)}, 20000},
        {{repeated("か\u3099", 40)}, 5100},  // a kana with a combining mark is one character
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ms);
        EXPECT_EQ(StudyAutoPlay::fallbackDelay(c.texts).count(), c.ms);
    }
}

namespace {
struct SpeakingPage {
    StudyStore* store = nullptr;
    const bool* shown = nullptr;
    ui::View body() const {
        return ui::NavigationStack(ui::When(*shown, *shown ? ui::View(StudyView{.store = store, .title = "Ôn"})
                                                            : ui::EmptyView()));
    }
};

class StudySpeech : public vt::ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        std::tie(synthesizer, tts) = vt::recordedVoice();
        store = std::make_unique<StudyStore>();
        ui = show(SpeakingPage{.store = store.get(), .shown = &shown});
        ui->put(tts);
    }
    void TearDown() override {
        ui.reset();
        ShellFixture::TearDown();
        store.reset();
        tts.reset();
    }
    void start(std::vector<Card> cards) {
        for (auto& c : cards) c.memory = MemoryState::newState(runtime.now());
        store->start(std::move(cards), StudyStore::Mode::flashcard);
        ui->render();
    }
    // Lets time pass on the main actor's clock, serving what it posts, and draws the screen.
    void pass(runtime::Duration by) {
        runtime.runUntilIdle();
        runtime.advance(by);
        runtime.runUntilIdle();
        ui->render();
        runtime.runUntilIdle();
        ui->render();
    }
    void speechEnds() {
        synthesizer->finishAll();
        runtime.runUntilIdle();
    }
    std::vector<std::string> spoken() const {
        std::vector<std::string> texts;
        for (const auto& u : synthesizer->spoken()) texts.push_back(u.text);
        return texts;
    }
    std::string currentReading() const { return store->current() ? store->current()->reading : ""; }
    bool revealed() const { return store->phase() == StudyStore::Phase::reviewing(StudyStore::Phase::Side::answer); }

    RecordingSpeechSynthesizer* synthesizer = nullptr;
    std::shared_ptr<JapaneseTTS> tts;
    std::unique_ptr<StudyStore> store;
    bool shown = true;
    std::unique_ptr<ui::Inspector> ui;
};
}  // namespace

TEST_F(StudySpeech, RevealWithoutAutoPlaySpeaksOnceAndNeverSkips) {
    start({card("いぬ", "犬がいる"), card("ねこ")});
    ASSERT_TRUE(ui->hasId("study-autoplay"));
    EXPECT_EQ(ui->texts(ui->findId("study-autoplay")).at(0), "Tự động");
    store->reveal();
    pass(0s);
    EXPECT_EQ(spoken(), (std::vector<std::string>{"いぬ", "犬がいる"}));
    EXPECT_FALSE(tts->onSequenceEnd());
    speechEnds();
    pass(30s);
    EXPECT_EQ(store->doneCount(), 0);
    EXPECT_TRUE(revealed());
}

TEST_F(StudySpeech, OneCardUnderAutoPlay) {
    start({card("いぬ"), card("ねこ"), card("とり")});
    ui->tapId("study-autoplay");  // front up: revealed at once
    pass(0s);
    EXPECT_TRUE(revealed());
    EXPECT_EQ(ui->texts(ui->findId("study-autoplay")).at(0), "Dừng");
    EXPECT_EQ(spoken(), std::vector<std::string>{"いぬ"});

    speechEnds();
    pass(899ms);
    EXPECT_EQ(store->doneCount(), 0);
    pass(1ms);  // skipped 0.9 s after the speech ended
    EXPECT_EQ(store->doneCount(), 1);
    EXPECT_EQ(currentReading(), "ねこ");
    EXPECT_FALSE(revealed());
    pass(699ms);
    EXPECT_FALSE(revealed());
    pass(1ms);  // revealed 0.7 s after it arrived, and spoken
    EXPECT_TRUE(revealed());
    EXPECT_EQ(spoken().back(), "ねこ");

    // No end of speech reported: the fallback delay moves on.
    pass(4499ms);
    EXPECT_EQ(currentReading(), "ねこ");
    pass(1ms);
    EXPECT_EQ(currentReading(), "とり");

    // Skipped cards are done but not rated, and nothing was recorded.
    EXPECT_TRUE(store->ratings().empty());
    EXPECT_EQ(model->streak().todayCount(), 0);

    // The last card: the summary stops auto-play.
    pass(700ms);
    pass(4500ms);
    EXPECT_EQ(store->phase(), StudyStore::Phase::summary());
    EXPECT_EQ(store->doneCount(), 3);
    EXPECT_TRUE(store->ratings().empty());
}

TEST_F(StudySpeech, SwitchedOffDuringSpeechNeverSkips) {
    start({card("いぬ"), card("ねこ")});
    ui->tapId("study-autoplay");
    pass(0s);
    ASSERT_TRUE(revealed());
    ui->tapId("study-autoplay");  // off
    pass(0s);
    EXPECT_TRUE(synthesizer->queued().empty()) << "speech stops at once";
    synthesizer->reportFinished(synthesizer->spoken().back().id);  // a late report of the cut speech
    pass(25s);
    EXPECT_EQ(store->doneCount(), 0);
    EXPECT_EQ(currentReading(), "いぬ");
}

// A card's speech ended (its skip timer runs), then the learner rated it by hand: the next card is
// revealed 0.7 s after it arrives, never skipped by the rated card's timers.
TEST_F(StudySpeech, AnOldCardsTimersNeverSkipTheNextCard) {
    start({card("いぬ"), card("ねこ"), card("とり")});
    ui->tapId("study-autoplay");
    pass(0s);
    speechEnds();  // skip timer due in 0.9 s
    pass(500ms);
    ui->pressKey("3");  // graded by hand
    pass(0s);
    EXPECT_EQ(currentReading(), "ねこ");
    EXPECT_EQ(store->ratings().size(), 1u);
    pass(400ms);  // the old skip timer's moment
    EXPECT_EQ(currentReading(), "ねこ");
    pass(300ms);  // 0.7 s after it arrived
    EXPECT_TRUE(revealed());
    EXPECT_EQ(currentReading(), "ねこ");
    pass(4000ms);  // the first card's fallback moment too
    EXPECT_EQ(currentReading(), "ねこ");
}

TEST_F(StudySpeech, CloseOrDisappearLeavesNoTimerThatActs) {
    start({card("いぬ"), card("ねこ")});
    ui->tapId("study-autoplay");
    pass(0s);
    speechEnds();
    ui->tapId("study-close");
    pass(0s);
    EXPECT_EQ(store->phase(), StudyStore::Phase::idle());
    EXPECT_TRUE(synthesizer->queued().empty());
    start({card("うま"), card("うし")});  // a new session from the picker starts with auto-play off
    EXPECT_EQ(ui->texts(ui->findId("study-autoplay")).at(0), "Tự động");
    pass(25s);
    EXPECT_EQ(store->doneCount(), 0);
    EXPECT_FALSE(revealed());

    ui->tapId("study-autoplay");
    pass(0s);
    ASSERT_TRUE(revealed());
    speechEnds();
    shown = false;  // the screen goes away
    pass(0s);
    EXPECT_FALSE(tts->onSequenceEnd());
    pass(25s);
    EXPECT_EQ(store->doneCount(), 0);
    EXPECT_EQ(currentReading(), "うま");
}

// Every listen button speaks through the speech the window was given, the quiz question's included.
TEST_F(StudySpeech, ListenButtonsSpeakThroughTheWindowsSpeech) {
    start({card("いぬ"), card("ねこ")});
    ui->tapId("card-tts-word");
    EXPECT_EQ(spoken(), std::vector<std::string>{"いぬ"});

    std::vector<Card> deck;
    for (const char* reading : {"うま", "うし", "とり", "さる", "へび"}) {
        deck.push_back(card(reading));
        deck.back().meaning = std::string("nghĩa ") + reading;
        deck.back().memory = MemoryState::newState(runtime.now());
    }
    store->start(deck, StudyStore::Mode::quiz);
    ui->render();
    ui->tapId("quiz-listen");
    EXPECT_EQ(spoken(), (std::vector<std::string>{"いぬ", currentReading()}));
}
