// The focus player's screen in the inspector, over N5 lesson 1 of the local study server taken through
// AppModel::lessonDeck: progress, the play control under a hold, keys, the finish view, the haptic on
// every change of card, the wiring to the synthesiser, and the whole deck played muted on the manual
// clock and aloud into a recording synthesiser.
#include "screens/course/LessonFocusView.h"

#include <tuple>

#include <gtest/gtest.h>

#include "ShellFixture.h"
#include "shell/design/VLTheme.h"
#include "system/speech/RecordingSpeechSynthesizer.h"
#include "tts/CardSpeech.h"
#include "tts/JapaneseTTS.h"
#include "RecordedVoice.h"

namespace velmarin::testing {
namespace {

using namespace std::chrono_literals;
using platform::speech::RecordingSpeechSynthesizer;

// Holds pointers to the fixture's deck and shown flag and reads them on every render, so setting
// shown to false and rendering again takes the focus screen out of the stack; both pointees must
// outlive the inspector.
struct FocusPage {
    const std::vector<Card>* cards = nullptr;
    const bool* shown = nullptr;
    ui::View body() const {
        // When shown is false an EmptyView stands in place of LessonFocusView, which makes the
        // player's screen disappear.
        return ui::NavigationStack(ui::When(*shown, *shown ? ui::View(LessonFocusView{.cards = *cards, .title = "Bài 1 · N5"})
                                                            : ui::EmptyView()));
    }
};

// Builds the focus screen over the real lesson deck with a recording synthesiser put into the
// environment, so tests can read both what is shown and what was handed to speech.
class LessonFocusViewTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        // recordedVoice yields the recording synthesiser's pointer and the JapaneseTTS that owns
        // it; the raw pointer stays valid only while tts lives.
        std::tie(synthesizer, tts) = recordedVoice();
        // The deck is fetched through AppModel, so the cards carry the same shape the lesson
        // workspace hands the player.
        deck = runTask(runtime, model->lessonDeck("N5", 1));
        ASSERT_EQ(deck.size(), 18u);  // 12 words, 4 kanji, 2 grammar points
        // The synthesiser first: the player takes the environment's when the screen first shows.
        ui = std::make_unique<ui::Inspector>(Gate<FocusPage>{FocusPage{.cards = &deck, .shown = &shown}});
        ui->put(tts);
        ui->put(model);
        // Lets the first appearance's posted work run, so every test starts with the player
        // already wired and nothing pending.
        runtime.runUntilIdle();
    }
    void TearDown() override {
        ui.reset();
        ShellFixture::TearDown();
    }
    // Runs pending work before advancing so timers started by the last action are scheduled on the
    // current clock, then runs what came due and renders so findId sees the new state.
    void pass(runtime::Duration by) {
        runtime.runUntilIdle();
        runtime.advance(by);
        runtime.runUntilIdle();
        ui->render();
    }
    std::string progress() const { return ui->findId("focus-progress").text; }
    std::string label(const std::string& id) const { return ui->findId(id).modifier<ui::mod::AccessibilityLabel>()->text; }
    // Counts only selection haptics; each match adds the bool as 1, so other feedback kinds do not
    // disturb the per-step counts.
    std::size_t selectionHaptics() const {
        std::size_t n = 0;
        for (const auto& h : ui->haptics()) n += h.feedback.kind == ui::Feedback::Kind::selection;
        return n;
    }
    // Returns every utterance since the fixture began, not just new ones, so equality checks cover
    // the whole session.
    std::vector<std::string> spoken() const {
        std::vector<std::string> texts;
        for (const auto& u : synthesizer->spoken()) texts.push_back(u.text);
        return texts;
    }

    RecordingSpeechSynthesizer* synthesizer = nullptr;
    std::shared_ptr<JapaneseTTS> tts;
    std::vector<Card> deck;
    bool shown = true;
    std::unique_ptr<ui::Inspector> ui;
};

TEST_F(LessonFocusViewTest, OpensPausedOnTheFirstCardAndAHoldShowsPlay) {
    EXPECT_EQ(progress(), "1/18");
    EXPECT_TRUE(ui->hasText("TỪ VỰNG"));
    EXPECT_TRUE(ui->hasText("#1"));
    EXPECT_EQ(ui->findId("focus-expression").text, "先生");
    EXPECT_EQ(label("focus-card"), "先生. giáo viên, thầy, cô. Chạm để nghe");
    EXPECT_FALSE(ui->isEnabled(ui->findId("focus-previous")));
    EXPECT_EQ(label("focus-play"), "Phát hết bài");
    EXPECT_TRUE(spoken().empty());
    // An empty onSequenceEnd would mean speech ends could never advance the card.
    ASSERT_TRUE(tts->onSequenceEnd()) << "appearing wires the player to the synthesiser";

    ui->tapId("focus-card");
    EXPECT_EQ(spoken(), (std::vector<std::string>{"せんせい", "先生は教室にいます。"}));
    ui->tapId("focus-play");
    EXPECT_EQ(label("focus-play"), "Tạm dừng");
    ui->pressDown(ui->findId("focus-card"));
    ui->render();
    // While the card is pressed the control offers play, even though the player's playing state
    // has not changed.
    EXPECT_EQ(label("focus-play"), "Phát hết bài") << "held: play shows though the player still plays";
    ui->pressUp(ui->findId("focus-card"));
    ui->render();
    EXPECT_EQ(label("focus-play"), "Tạm dừng");

    ui->tapId("focus-mute");
    EXPECT_EQ(ui->texts(ui->findId("focus-mute")).at(0), "Bật tiếng");
}

TEST_F(LessonFocusViewTest, KeysStepAndFlipAndEveryChangeOfCardPlaysTheHaptic) {
    const std::size_t before = selectionHaptics();
    ui->pressKey("rightArrow");
    EXPECT_EQ(progress(), "2/18");
    EXPECT_EQ(selectionHaptics(), before + 1);
    ui->pressKey("leftArrow");
    EXPECT_EQ(progress(), "1/18");
    EXPECT_EQ(selectionHaptics(), before + 2);

    // True only when the traits are exactly isSelected; a control with no traits modifier counts
    // as not selected.
    auto selected = [&](const std::string& id) {
        const auto* traits = ui->findId(id).modifier<ui::mod::AccessibilityTraitsMod>();
        return traits && traits->traits == ui::AccessibilityTraits::isSelected;
    };
    EXPECT_FALSE(selected("focus-loop"));
    EXPECT_TRUE(selected("focus-example"));
    ui->pressKey("l");
    // The repeat phase of "e" still flips reading the example, so after this line the example is
    // off and loop is on.
    ui->pressKey("e", ui::KeyPhase::repeat);
    EXPECT_TRUE(selected("focus-loop"));
    EXPECT_FALSE(selected("focus-example"));
    ui->pressKey("m");
    EXPECT_EQ(ui->texts(ui->findId("focus-mute")).at(0), "Bật tiếng");
    ui->pressKey("space");
    EXPECT_EQ(label("focus-play"), "Tạm dừng");
    ui->pressKey("space");
    EXPECT_EQ(label("focus-play"), "Phát hết bài");
}

TEST_F(LessonFocusViewTest, EachCardShowsItsKindItsNumberAndOnlyTheLinesItHas) {
    struct Case { std::size_t index; const char* kind; const char* expression; bool picture, reading, hanViet, example; };
    const Case cases[] = {
        {0, "TỪ VỰNG", "先生", false, true, true, true},
        {4, "TỪ VỰNG", "人", true, true, true, true},       // the word with a picture
        {11, "TỪ VỰNG", "これ", false, false, false, true},  // kana only: no reading line, no Hán-Việt
        {12, "KANJI", "人", false, true, true, false},
        {16, "NGỮ PHÁP", "〜は〜です", false, false, false, true},
    };
    // The position carries across cases, so the cases must be in rising index order; going from
    // case 4 to case 11 presses the right arrow seven times.
    std::size_t at = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        for (; at < c.index; ++at) ui->pressKey("rightArrow");
        EXPECT_TRUE(ui->hasText(c.kind));
        // The shown number is one-based: index 12 shows "#13".
        EXPECT_TRUE(ui->hasText("#" + std::to_string(c.index + 1)));
        EXPECT_EQ(ui->findId("focus-expression").text, c.expression);
        EXPECT_EQ(ui->hasId("focus-picture"), c.picture);
        EXPECT_EQ(ui->hasId("focus-reading"), c.reading);
        EXPECT_EQ(ui->hasId("focus-hanviet"), c.hanViet);
        EXPECT_EQ(ui->hasId("focus-example-block"), c.example);
    }
}

// At night the card is the dark glass of every card, so its light texts keep their contrast; a light
// paper tint there left the meaning, the translation and the reading at 2–3:1.
TEST_F(LessonFocusViewTest, TheCardIsDarkGlassAtNight) {
    const auto* glass = ui->findId("focus-card").modifier<ui::mod::GlassEffect>();
    ASSERT_NE(glass, nullptr);
    ASSERT_TRUE(glass->glass.tintColor);
    // The dark-scheme tint is checked as exact components, so any change to the card's glass tint
    // must change this value too.
    EXPECT_EQ(glass->glass.tintColor->resolve(ui::ColorScheme::dark), (ui::Rgba{0.1, 0.15, 0.26, 0.62}));
    const auto& block = ui->findId("focus-example-block").modifier<ui::mod::Background>()->content->node().as<ui::ShapeData>();
    EXPECT_EQ(block.fill->resolve(ui::ColorScheme::dark), VLColor::surface.opacity(0.6).resolve(ui::ColorScheme::dark));
}

TEST_F(LessonFocusViewTest, TheFinishViewReplacesCardAndControlsAndKeysStillWork) {
    // Seventeen presses reach the last card and the eighteenth finishes the deck; the progress
    // stays at 18/18.
    for (int i = 0; i < 18; ++i) ui->pressKey("rightArrow");
    EXPECT_EQ(progress(), "18/18");
    EXPECT_EQ(ui->findId("focus-finish-text").text, "Hết bài — đã nghe 18 mục");
    for (const char* gone : {"focus-card", "focus-play", "focus-mute"}) EXPECT_FALSE(ui->hasId(gone)) << gone;

    ui->pressKey("leftArrow");  // the card before the last, paused
    EXPECT_EQ(progress(), "17/18");
    EXPECT_EQ(label("focus-play"), "Phát hết bài");
    // The first press returns to the last card and the second finishes again, so the restart is
    // tapped from the finish view.
    ui->pressKey("rightArrow");
    ui->pressKey("rightArrow");
    ui->tapId("focus-restart");
    EXPECT_EQ(progress(), "1/18");
    EXPECT_EQ(label("focus-play"), "Tạm dừng");
}

TEST_F(LessonFocusViewTest, LeavingStopsPlayAndSpeechAndUnwires) {
    ui->tapId("focus-play");
    ASSERT_FALSE(spoken().empty());
    const int stops = synthesizer->stopCount();
    // Hiding the page makes the view disappear on the next render, which must stop speech, drop
    // the callback and empty the synthesiser's queue.
    shown = false;
    ui->render();
    EXPECT_FALSE(tts->onSequenceEnd());
    EXPECT_GT(synthesizer->stopCount(), stops);
    EXPECT_TRUE(synthesizer->queued().empty());
}

TEST_F(LessonFocusViewTest, PlaysTheLessonToItsFinishMutedAndAloud) {
    ui->tapId("focus-mute");
    ui->tapId("focus-play");
    // Muted, the player moves every four seconds, so seventeen intervals carry it from card 1 to
    // card 18 and one more finishes it.
    pass(4s * 17);
    EXPECT_EQ(progress(), "18/18");
    pass(4s);
    EXPECT_EQ(ui->findId("focus-finish-text").text, "Hết bài — đã nghe 18 mục");
    EXPECT_TRUE(spoken().empty());

    ui->tapId("focus-restart");
    ui->pressKey("space");  // paused
    ui->tapId("focus-mute");
    ui->pressKey("space");  // playing aloud from the first card
    // The expected speech is each card's spokenTexts with empty strings dropped, matching a player
    // that never says an empty text.
    std::vector<std::string> expected;
    for (const Card& card : deck)
        for (const auto& text : spokenTexts(card, true))
            if (!text.empty()) expected.push_back(text);
    // Each round ends the current speech and waits the half second before the next card; the loop
    // stops early once the finish view has replaced the card, and 18 rounds bound it.
    for (int i = 0; i < 18 && ui->hasId("focus-card"); ++i) {
        synthesizer->finishAll();
        pass(500ms);
    }
    EXPECT_EQ(ui->findId("focus-finish-text").text, "Hết bài — đã nghe 18 mục");
    EXPECT_EQ(spoken(), expected);
    EXPECT_NE(std::find(expected.begin(), expected.end(), "これ"), expected.end()) << "the kana-only word";
}

}  // namespace
}  // namespace velmarin::testing
