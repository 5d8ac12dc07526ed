/*
 * Checks four small game widgets on their own: the lesson button's title, clear control and
 * callbacks; the time bar's fill width and tone across its thresholds; the free function that maps
 * a pick to an option row's state; haptics played once per change; and the game-over card's texts
 * and replay. Most tests render one widget alone in an Inspector over a TestRuntime, while the
 * option-state test calls the function directly.
 */
#include <gtest/gtest.h>

#include "TestRuntime.h"
#include "screens/games/GameAnswerFeedback.h"
#include "screens/games/GameLessonButton.h"
#include "screens/games/GameOverCard.h"
#include "screens/games/GameTimeBar.h"
#include "shell/design/VLTheme.h"
#include "ui/Inspector.h"

using namespace velmarin;
using State = OMROptionRow::State;

// Two inspectors in turn share the counters: the first, scoped so it is gone before the second,
// has no lesson; the second shows lesson 3, and `opened` still at 1 at the end proves tapping
// clear did not also open the picker.
TEST(GameLessonButton, TitleClearButtonAndTaps) {
    velmarin::testing::TestRuntime rt;
    int opened = 0, cleared = 0;
    {
        ui::Inspector ui{GameLessonButton{.onOpen = [&] { ++opened; }, .onClear = [&] { ++cleared; }}};
        EXPECT_EQ(ui.findId("game-lesson-picker").kind, ui::Kind::button);
        EXPECT_TRUE(ui.hasText("Bài"));
        EXPECT_FALSE(ui.hasId("game-lesson-clear")) << "nothing to clear on the whole level";
        ui.tapId("game-lesson-picker");
        EXPECT_EQ(opened, 1);
    }
    ui::Inspector ui{GameLessonButton{.lessonNo = 3, .onOpen = [&] { ++opened; }, .onClear = [&] { ++cleared; }}};
    EXPECT_TRUE(ui.hasText("Bài 3"));
    const ui::Node& clear = ui.findId("game-lesson-clear");
    EXPECT_EQ(clear.modifier<ui::mod::AccessibilityLabel>()->text, "Về deck cả level");
    ui.tap(clear);
    EXPECT_EQ(cleared, 1);
    EXPECT_EQ(opened, 1);
}

// The fill is timeLeft over 100, and the cases sit on either side of each threshold: 50.5 gives
// 0.505 and stays matcha, exactly 50 turns ochre, exactly 25 turns seal, and -1.4 shows the width
// is held at 0, not negative.
TEST(GameTimeBar, FillFollowsTheTimeLeftInItsTone) {
    velmarin::testing::TestRuntime rt;
    struct Case { double timeLeft, fraction; ui::Color color; };
    const Case cases[] = {
        {100, 1, VLColor::matcha}, {50.5, 0.505, VLColor::matcha}, {50, 0.5, VLColor::ochre},
        {25.5, 0.255, VLColor::ochre}, {25, 0.25, VLColor::seal}, {-1.4, 0, VLColor::seal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timeLeft);
        ui::Inspector ui{GameTimeBar{.timeLeft = c.timeLeft, .identifier = "battle-timer"}};
        EXPECT_TRUE(ui.hasId("battle-timer"));
        const ui::Node& fill = ui.findId("battle-timer-fill");
        EXPECT_DOUBLE_EQ(fill.modifier<ui::mod::RelativeWidth>()->fraction, c.fraction);
        EXPECT_EQ(fill.as<ui::ShapeData>().fill, c.color);
    }
}

// The right answer is "食べて" throughout. No pick at all leaves every row neutral; an empty-string
// pick (a timeout) marks the answer correct and the rest missed, as a wrong pick does for every
// row but the one picked.
TEST(GameAnswerFeedback, OptionStatesByText) {
    struct Case { std::optional<std::string> picked; const char* option; State state; };
    const Case cases[] = {
        {std::nullopt, "食べて", State::neutral},
        {std::nullopt, "食べない", State::neutral},
        {"食べて", "食べて", State::pickedRight},
        {"食べない", "食べて", State::correct},
        {"食べない", "食べない", State::pickedWrong},
        {"食べない", "食べった", State::missed},
        {"", "食べて", State::correct},  // a timeout
        {"", "食べない", State::missed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.picked.value_or("<open>")) + " / " + c.option);
        EXPECT_EQ(gameOptionState(c.picked, c.option, "食べて"), c.state);
    }
}

// A haptic is recorded for a change in what the shared GameHaptics holds, not for a render: the
// first render records nothing, each tap followed by a render records one, so two taps and three
// renders give exactly 2.
TEST(GameAnswerFeedback, OneTapPerCountChange) {
    velmarin::testing::TestRuntime rt;
    struct Screen {
        const GameHaptics* haptics;
        ui::View body() const { return ui::Text("trận đấu").modifier(gameHaptics(*haptics)); }
    };
    GameHaptics haptics;
    ui::Inspector ui{Screen{&haptics}};
    EXPECT_TRUE(ui.haptics().empty()) << "nothing plays for the first values";
    haptics.tapMedium();
    ui.render();
    haptics.tapHeavy();
    ui.render();
    // A render with no new tap must not replay the heavy impact.
    ui.render();
    ASSERT_EQ(ui.haptics().size(), 2u);
    EXPECT_EQ(ui.haptics()[0].feedback, ui::Feedback::impact(ui::Feedback::ImpactWeight::medium));
    EXPECT_EQ(ui.haptics()[1].feedback, ui::Feedback::impact(ui::Feedback::ImpactWeight::heavy));
}

// The second card leaves score, best, message and replay action at their defaults, checking that
// an empty message means no message row at all.
TEST(GameOverCard, ScoreBestMessageAndReplay) {
    velmarin::testing::TestRuntime rt;
    int replays = 0;
    ui::Inspector ui{GameOverCard{.title = "終了", .titleColor = VLColor::seal, .score = 420, .best = 600,
                                  .message = "Bài này chưa đủ từ vựng để chơi.", .replayTitle = "Chơi lại",
                                  .replayIdentifier = "rush-replay", .onReplay = [&] { ++replays; }}};
    EXPECT_TRUE(ui.hasText("終了"));
    EXPECT_TRUE(ui.hasText("420"));
    EXPECT_TRUE(ui.hasText("điểm — best 600"));
    EXPECT_TRUE(ui.hasText("Bài này chưa đủ từ vựng để chơi."));
    ui.tapId("rush-replay");
    EXPECT_EQ(replays, 1);
    ui::Inspector quiet{GameOverCard{.title = "勝利", .titleColor = VLColor::matcha, .replayTitle = "Chiến tiếp",
                                     .replayIdentifier = "battle-replay"}};
    EXPECT_FALSE(quiet.hasId("game-over-message"));
}
