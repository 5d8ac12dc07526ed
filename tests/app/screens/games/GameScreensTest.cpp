// The timed games' screens in the inspector over the application model on the local study server:
// what a fight and a rush show, a tap's feedback, the draining bar, the lesson button, and leaving.
#include <gtest/gtest.h>

#include "ShellFixture.h"
#include "screens/games/ConjugationBattleView.h"
#include "screens/games/VocabRushView.h"
#include "shell/components/OMROptionRow.h"
#include "shell/design/VLTheme.h"
#include "system/speech/RecordingSpeechSynthesizer.h"
#include "tts/JapaneseTTS.h"

namespace velmarin::testing {
namespace {

using namespace std::chrono_literals;

// What a row shows of its state: open, passed over (missed), right (correct or picked right), wrong.
enum class Shown { open, passedOver, right, wrong };

// Depth-first, the node before its children, for the first image; a row carries an image only once
// judged, so nullptr means an unmarked row.
const ui::Node* markIn(const ui::Node& node) {
    if (node.kind == ui::Kind::image) return &node;
    for (const auto& child : node.children)
        if (const ui::Node* found = markIn(child.node())) return found;
    return nullptr;
}

// A game pushed onto its section's stack; `shown` false takes it away, as going back does.
template <class Screen>
struct Pushed {
    // Points at the fixture's `shown`: setting it false and rendering swaps the game for a plain
    // text inside the same stack, which removes the screen as going back would.
    const bool* shown;
    ui::View body() const { return ui::NavigationStack(*shown ? ui::View(Screen{}) : ui::Text("Trò chơi")); }
};

class GameScreens : public ShellFixture {
protected:
    template <class Screen>
    void open() {
        // The synthesizer is owned by JapaneseTTS, but the raw pointer stays valid while the
        // fixture's `tts` lives, so tests can read what was spoken and how often speech was
        // stopped.
        auto owned = std::make_unique<platform::speech::RecordingSpeechSynthesizer>();
        synthesizer = owned.get();
        tts = std::make_shared<JapaneseTTS>(std::move(owned), std::make_shared<platform::speech::RecordingAudioSession>());
        // The voice and the store first: the screen takes them from the environment when it is made.
        ui = std::make_unique<ui::Inspector>(Gate<Pushed<Screen>>{Pushed<Screen>{&shown}});
        ui->put(tts);
        ui->put(defaults);
        ui->put(model);
        ui->render();
    }
    // Re-renders on each pass of serveUntil, so the predicate sees the screen after each served
    // reply has landed.
    void renderUntil(const std::function<bool()>& done) {
        serveUntil([&] {
            ui->render();
            return done();
        });
    }
    // Maps the four rows, found by their shared "omr-option-<i>" ids, to Shown: unmarked and
    // enabled is open, unmarked and disabled is passed over, a checkmark.circle.fill image is
    // right and any other image wrong; each row's screen-specific "<prefix><i>" id must also
    // exist.
    std::vector<Shown> rowStates(const std::string& prefix) {
        std::vector<Shown> states;
        for (int i = 0; i < 4; ++i) {
            const ui::Node& row = ui->findId("omr-option-" + std::to_string(i));
            EXPECT_TRUE(ui->hasId(prefix + std::to_string(i)));
            const ui::Node* mark = markIn(row);
            if (!mark) states.push_back(ui->isEnabled(row) ? Shown::open : Shown::passedOver);
            else states.push_back(mark->symbol == "checkmark.circle.fill" ? Shown::right : Shown::wrong);
        }
        return states;
    }
    template <class Screen>
    typename Screen::State& screen() {
        auto found = ui->findAll([](const ui::Node& n) { return n.kind == ui::Kind::component && n.as<ui::ComponentData>().model->type() == typeid(Screen); });
        return ui->state<typename Screen::State>(*found.at(0));
    }
    std::shared_ptr<ConjugationBattle> battle() { return screen<ConjugationBattleView>().battle; }

    bool shown = true;
    platform::speech::RecordingSpeechSynthesizer* synthesizer = nullptr;
    std::shared_ptr<JapaneseTTS> tts;
    std::unique_ptr<ui::Inspector> ui;
};

}  // namespace

TEST_F(GameScreens, ABattleRoundAWrongTapAndTheNextRound) {
    defaults->setInteger("velmarin_game_battle_best", 600);
    open<ConjugationBattleView>();
    renderUntil([&] { return ui->hasId("battle-opt3"); });
    EXPECT_TRUE(ui->hasId("hp-Bạn"));
    EXPECT_TRUE(ui->hasId("hp-Boss"));
    EXPECT_TRUE(ui->hasId("battle-timer"));
    EXPECT_EQ(ui->findId("battle-screen").modifier<ui::mod::NavigationTitle>()->title, "ConjugationBattle");
    EXPECT_TRUE(ui->hasText("Bài"));
    // A copy, so the round's options and answer stay readable after the tap lets the battle move
    // on.
    const auto round = *battle()->round();
    EXPECT_TRUE(ui->hasText(round.verb.expression));
    EXPECT_TRUE(ui->hasText(ConjugationBattleView::instruction(round.formLabel)));
    EXPECT_FALSE(ui->hasId("battle-hint"));
    EXPECT_EQ(rowStates("battle-opt"), std::vector<Shown>(4, Shown::open));

    // The first option whose text differs from the answer, the one tapped as the wrong pick.
    int wrongAt = -1;
    for (int i = 0; i < 4 && wrongAt < 0; ++i)
        if (round.options[static_cast<std::size_t>(i)] != round.answer) wrongAt = i;
    ui->tapId("omr-option-" + std::to_string(wrongAt));  // the row's button, inside "battle-opt<i>"
    ui->render();
    const auto states = rowStates("battle-opt");
    for (int i = 0; i < 4; ++i) {
        const auto& text = round.options[static_cast<std::size_t>(i)];
        EXPECT_EQ(states[static_cast<std::size_t>(i)], i == wrongAt              ? Shown::wrong
                                                        : text == round.answer ? Shown::right
                                                                               : Shown::passedOver) << text;
    }
    EXPECT_EQ(ui->findId("battle-hint").text, "💡 " + round.formHint);
    // After one wrong pick the player's health, read through the bar's accessibility label, stands
    // at 80.
    EXPECT_EQ(ui->findId("hp-Bạn").modifier<ui::mod::AccessibilityLabel>()->text, "Bạn: 80");
    ASSERT_EQ(ui->haptics().size(), 1u);
    EXPECT_EQ(ui->haptics()[0].feedback, ui::Feedback::impact(ui::Feedback::ImpactWeight::heavy));
    ASSERT_FALSE(synthesizer->spoken().empty());
    // The verb is spoken after the pick, by its reading when it has one, otherwise by its
    // expression.
    EXPECT_EQ(synthesizer->spoken().back().text, round.verb.reading.empty() ? round.verb.expression : round.verb.reading);

    // One second after the pick the next round is dealt, which clears the hint and every mark.
    runtime.advance(1s);
    ui->render();
    EXPECT_FALSE(ui->hasId("battle-hint")) << "the next round is open";
    EXPECT_EQ(rowStates("battle-opt"), std::vector<Shown>(4, Shown::open));
}

// From the tick numbers in the comments the bar loses 100/70 per 100 ms tick: after 34 ticks about
// 51.4 is left (still matcha), the 35th leaves 50 (ochre), the 53rd about 24.3 (seal, where the
// 52nd still left 25.7), and the 70th reaches 0.
TEST_F(GameScreens, TheBattleBarDrainsAndChangesColourOnItsOwn) {
    open<ConjugationBattleView>();
    renderUntil([&] { return ui->hasId("battle-opt0"); });
    auto fill = [&] { return &ui->findId("battle-timer-fill"); };
    EXPECT_EQ(fill()->as<ui::ShapeData>().fill, VLColor::matcha);
    runtime.advance(3400ms);
    ui->render();
    EXPECT_EQ(fill()->as<ui::ShapeData>().fill, VLColor::matcha);
    runtime.advance(100ms);  // the 35th tick: 50 left
    ui->render();
    EXPECT_EQ(fill()->as<ui::ShapeData>().fill, VLColor::ochre);
    EXPECT_NEAR(fill()->modifier<ui::mod::RelativeWidth>()->fraction, 0.5, 1e-9);
    runtime.advance(1800ms);  // the 53rd
    ui->render();
    EXPECT_EQ(fill()->as<ui::ShapeData>().fill, VLColor::seal);
    runtime.advance(1700ms);  // the 70th: timed out
    ui->render();
    // A timeout judges the round just as a pick would: the hint shows, the answer is marked right,
    // and the other three rows are passed over.
    EXPECT_TRUE(ui->hasId("battle-hint"));
    const auto states = rowStates("battle-opt");
    EXPECT_EQ(std::count(states.begin(), states.end(), Shown::right), 1);
    EXPECT_EQ(std::count(states.begin(), states.end(), Shown::passedOver), 3) << "a timeout picks nothing";
}

TEST_F(GameScreens, LeavingTheBattleStopsItsClockAndSpeech) {
    open<ConjugationBattleView>();
    renderUntil([&] { return ui->hasId("battle-opt0"); });
    // Holding the battle's shared_ptr keeps it alive after the view is gone, so its clock and pick
    // can still be checked.
    auto kept = battle();
    // Picking before leaving leaves a recorded pick, which the last check shows survives the
    // screen's removal.
    kept->resolve(kept->round()->answer);
    const int stops = synthesizer->stopCount();
    // Rendering with `shown` false takes the screen out of the tree, and its teardown must stop
    // the speech and the clock.
    shown = false;
    ui->render();
    EXPECT_GT(synthesizer->stopCount(), stops);
    const auto said = synthesizer->spoken().size();
    // Twenty seconds would cover many ticks and several rounds if the clock were still running.
    runtime.advance(20s);
    EXPECT_FALSE(kept->isTicking());
    EXPECT_EQ(synthesizer->spoken().size(), said) << "nothing dealt or spoken after the screen went away";
    EXPECT_TRUE(kept->picked().has_value());
}

TEST_F(GameScreens, TheLessonButtonPicksAndClearsALesson) {
    open<ConjugationBattleView>();
    renderUntil([&] { return ui->hasId("battle-opt0"); });
    ui->tapId("game-lesson-picker");
    renderUntil([&] { return ui->hasId("lesson-pick-2"); });
    ui->tapId("lesson-pick-2");
    // All three must hold together: the label, the fighting phase, and the verbs reloaded for
    // lesson 2, which has 3 where the whole level has 9.
    renderUntil([&] { return ui->hasText("Bài 2") && battle()->phase() == ConjugationBattle::Phase::fighting && battle()->verbs().size() == 3; });
    EXPECT_TRUE(ui->sheets().empty());
    const ui::Node& clear = ui->findId("game-lesson-clear");
    EXPECT_EQ(clear.modifier<ui::mod::AccessibilityLabel>()->text, "Về deck cả level");
    ui->tap(clear);
    renderUntil([&] { return !ui->hasId("game-lesson-clear") && battle()->verbs().size() == 9; });
    EXPECT_TRUE(ui->hasText("Bài"));
}

TEST_F(GameScreens, AFinishedRushShowsTheEndAndTheBest) {
    // A stored best of 100, so the first right answer's 120 points must replace it in the defaults
    // store.
    defaults->setInteger("velmarin_game_rush_best", 100);
    open<VocabRushView>();
    renderUntil([&] { return ui->hasId("rush-opt3"); });
    EXPECT_TRUE(ui->hasId("rush-timer"));
    EXPECT_EQ(ui->findId("rush-screen").modifier<ui::mod::NavigationTitle>()->title, "VocabRush");
    auto rush = screen<VocabRushView>().rush;
    rush->resolve(rush->current()->answer);
    ui->render();
    EXPECT_TRUE(ui->hasText("120"));
    EXPECT_EQ(defaults->integer("velmarin_game_rush_best"), 120);
    // A life lost differs from one left in shape, not in colour alone.
    const auto hearts = [&] {
        std::vector<std::string> symbols;
        for (const ui::Node* image : ui->findAll([&](const ui::Node& n) {
                 return n.kind == ui::Kind::image && n.key.starts_with(ui->findId("rush-lives").key);
             }))
            symbols.push_back(image->symbol);
        return symbols;
    };
    EXPECT_EQ(hearts(), (std::vector<std::string>{"heart.fill", "heart.fill", "heart.fill"}));
    // Each pass waits 900 ms for the next word to be dealt, then leaves it alone for 4 s so it
    // times out and costs a life; three passes spend all three lives.
    for (int miss = 0; miss < 3; ++miss) {
        runtime.advance(900ms);
        ui->render();
        ASSERT_TRUE(ui->hasId("rush-opt0"));
        runtime.advance(4s);  // left alone: a timeout
        ui->render();
        if (miss == 0) {
            EXPECT_EQ(hearts(), (std::vector<std::string>{"heart.fill", "heart.fill", "heart.slash"}));
        }
    }
    // After the last pause the game ends instead of dealing again.
    runtime.advance(900ms);
    ui->render();
    EXPECT_TRUE(ui->hasText("終了"));
    EXPECT_TRUE(ui->hasText("điểm — best 120"));
    EXPECT_FALSE(ui->hasId("game-over-message"));
    ASSERT_TRUE(ui->hasId("rush-replay"));
    // Four haptics in all across the game, matching its four judged words: the one right pick and
    // the three timeouts.
    EXPECT_EQ(ui->haptics().size(), 4u);

    ui->tapId("rush-replay");
    renderUntil([&] { return ui->hasId("rush-opt0"); });
    // Replay starts a fresh game on the same object, with the full three lives again.
    EXPECT_EQ(rush->lives(), 3);
}

TEST_F(GameScreens, ARushLessonWithTooFewWordsSaysSo) {
    open<VocabRushView>();
    renderUntil([&] { return ui->hasId("rush-opt0"); });
    ui->tapId("game-lesson-picker");
    renderUntil([&] { return ui->hasId("lesson-pick-3"); });
    ui->tapId("lesson-pick-3");
    // Lesson 3 has too few words, which shows on the game-over card's message rather than as an
    // error, with the lesson still named on the button.
    renderUntil([&] { return ui->hasId("game-over-message"); });
    EXPECT_EQ(ui->findId("game-over-message").text, "Bài này chưa đủ từ vựng để chơi.");
    EXPECT_TRUE(ui->hasText("Bài 3"));
}

}  // namespace velmarin::testing
