// The reviewing view: the turn and which face it shows, the swipe, the keys in each state, the count,
// and every session beginning with its first card front up and in place.
#include <algorithm>

#include <gtest/gtest.h>

#include "StudyFixture.h"
#include "screens/study/CardMotion.h"
#include "shell/design/VLMotion.h"

namespace velmarin::testing {
namespace {

using Phase = StudyStore::Phase;

TEST(CardMotion, TheTurnShowsTheBackStrictlyBetween90And270) {
    struct Case { double angle; bool back; };
    const Case cases[] = {{0, false}, {90, false}, {90.5, true}, {180, true}, {269.9, true}, {270, false},
                          {360, false}, {540, true}, {-180, false}, {-90, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        EXPECT_EQ(showsBackFace(c.angle), c.back);
    }
}

TEST(CardMotion, SwipeTable) {
    struct Case { double dx, dy; bool revealed; std::optional<Rating> grade; };
    const Case cases[] = {
        {120, 40, true, Rating::easy},    // mostly right
        {100, 100, true, Rating::easy},   // a tie: the vertical rule needs strictly more
        {-20, -95, true, Rating::hard},   // up, a little left
        {20, 95, true, Rating::good},     // down, a little right
        {-95, 20, true, Rating::again},
        {0, 91, true, Rating::good},      // purely vertical
        {80, 0, true, std::nullopt},
        {0, -80, true, std::nullopt},
        {-80, 80, true, std::nullopt},
        {90, 0, true, std::nullopt},      // more than 90 is needed
        {120, 40, false, std::nullopt},   // unrevealed: never
        {0, 200, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy) + (c.revealed ? " revealed" : ""));
        EXPECT_EQ(classifySwipe(c.dx, c.dy, c.revealed), c.grade);
    }
}

class ReviewingTest : public StudyFixture {
protected:
    void startSession(int count, StudyStore::Mode mode = StudyStore::Mode::flashcard) {
        store->start(cards(count), mode);
        ui->render();
    }
    const ui::Node& card() const { return ui->findId("study-card"); }
};

TEST_F(ReviewingTest, ATapOrSpaceTurnsTheCardWithTheFlipSpring) {
    startSession(3);
    EXPECT_TRUE(showingFront());
    EXPECT_FALSE(showingBack());
    EXPECT_FALSE(ui->hasText("Quên")) << "no rating bar before the reveal";
    EXPECT_TRUE(ui->hasText("Chạm để lật"));

    ui->tap(card());
    EXPECT_EQ(store->phase(), Phase::reviewing(Phase::Side::answer));
    EXPECT_EQ(screen().flipAngle, 180);
    EXPECT_TRUE(showingBack());
    EXPECT_FALSE(showingFront());
    const auto& turn = card().modifiersOf<ui::mod::Rotation3D>();
    ASSERT_EQ(turn.size(), 1u);
    EXPECT_EQ(turn[0]->degrees, 180);
    EXPECT_EQ(turn[0]->axisY, 1);
    bool flipped = false;
    for (const auto& t : ui->transactions()) flipped |= t.animation == VLMotion::flip;
    EXPECT_TRUE(flipped);
    EXPECT_TRUE(ui->hasText("Quên"));
    EXPECT_EQ(ui->findAllText("Quên").size(), 1u);

    ui->tap(card());  // a tap on a revealed card changes nothing
    EXPECT_EQ(screen().flipAngle, 180);

    ui->pressKey("2");
    EXPECT_EQ(screen().flipAngle, 0) << "rated: the next card arrives front up";
    ui->pressKey("space");
    EXPECT_TRUE(showingBack());
}

// A new card's back is built a moment after its front, so the page can show the card without laying out
// the face it hides; a turn before that moment builds it at once.
TEST_F(ReviewingTest, ANewCardsBackFaceIsBuiltAMomentAfterItsFrontOrWhenItTurns) {
    startSession(3);
    EXPECT_TRUE(ui->hasId("card-back-face"));
    EXPECT_FALSE(ui->hasId("card-back")) << "the first card's back is not built with its front";
    runtime.advance(StudyView::kBackFaceLater);
    ui->render();
    EXPECT_TRUE(ui->hasId("card-back"));
    EXPECT_FALSE(showingBack()) << "built, still turned away";

    ui->pressKey("space");
    ui->pressKey("3");
    EXPECT_FALSE(ui->hasId("card-back")) << "the next card's back comes after its front too";
    runtime.advance(StudyView::kBackFaceLater / 2);
    ui->render();
    EXPECT_FALSE(ui->hasId("card-back"));
    ui->pressKey("space");
    EXPECT_TRUE(showingBack());
    EXPECT_TRUE(ui->hasId("card-back")) << "turned before the moment: the back is built with the turn";
}

TEST_F(ReviewingTest, KeysFollowTheState) {
    startSession(3);
    EXPECT_FALSE(ui->pressKey("3")) << "no digit before the reveal";
    EXPECT_TRUE(store->ratings().empty());
    EXPECT_TRUE(ui->pressKey("space"));
    EXPECT_FALSE(ui->pressKey("space")) << "no space key on a revealed card";
    EXPECT_EQ(store->phase(), Phase::reviewing(Phase::Side::answer));

    // The rating bar and the hidden buttons both carry "3": one press rates once.
    ui->pressKey("3");
    EXPECT_EQ(store->ratings(), std::vector<Rating>{Rating::good});
    EXPECT_EQ(store->doneCount(), 1);
    ui->pressKey("space");
    ui->pressKey("1");
    ui->pressKey("space");
    ui->pressKey("4");
    EXPECT_EQ(store->ratings(), (std::vector<Rating>{Rating::good, Rating::again, Rating::easy}));
}

TEST_F(ReviewingTest, AgainGrowsTheCountByTheCardQueuedOnceMore) {
    startSession(5);
    EXPECT_EQ(textOf("study-count"), "0/5 thẻ");
    ui->pressKey("space");
    ui->tap("Quên");
    EXPECT_EQ(textOf("study-count"), "1/6 thẻ");
    const auto& progress = ui->findId("study-progress");
    EXPECT_EQ(progress.as<ui::ProgressData>().value, 1);
    EXPECT_EQ(progress.as<ui::ProgressData>().total, 6);
    ui->pressKey("space");
    ui->tap("Nhớ");
    EXPECT_EQ(textOf("study-count"), "2/6 thẻ");
    EXPECT_EQ(ui->texts(ui->findId("card-number")).at(0), "THẺ #3");
}

TEST_F(ReviewingTest, SwipesRateOnlyARevealedCardAndAlwaysSpringBack) {
    startSession(4);
    EXPECT_TRUE(ui->drag(card(), 150, 10));
    EXPECT_TRUE(store->ratings().empty()) << "unrevealed: nothing rated";
    EXPECT_EQ(store->phase(), Phase::reviewing(Phase::Side::question)) << "nor revealed";
    EXPECT_EQ(screen().dragX, 0);

    ui->pressKey("space");
    EXPECT_TRUE(ui->drag(card(), 120, 40));
    EXPECT_EQ(store->ratings(), std::vector<Rating>{Rating::easy});
    ui->pressKey("space");
    ui->drag(card(), 80, 0);
    EXPECT_EQ(store->ratings().size(), 1u) << "80 points: the card springs back";
    EXPECT_EQ(screen().dragX, 0);
    EXPECT_EQ(store->phase(), Phase::reviewing(Phase::Side::answer));
    ui->drag(card(), -20, -95);
    EXPECT_EQ(store->ratings().back(), Rating::hard);
    ui->pressKey("space");
    ui->drag(card(), 100, 100);
    EXPECT_EQ(store->ratings().back(), Rating::easy);

    bool sprang = false;
    for (const auto& t : ui->transactions()) sprang |= t.animation == ui::Animation::spring(0.3, 1.0, 0);
    EXPECT_TRUE(sprang);
    EXPECT_FALSE(ui->drag(card(), 6, 0)) << "shorter than 10 points: no drag";
}

TEST_F(ReviewingTest, ADragMovesAndTiltsTheCardOnlySideways) {
    startSession(2);
    const std::string key = card().key;
    ui->host().drag(key, {90, 10}, false);
    EXPECT_EQ(screen().dragX, 90);
    EXPECT_EQ(card().modifier<ui::mod::Offset>()->x, 90);
    EXPECT_EQ(card().modifier<ui::mod::Rotation>()->degrees, 2);
    EXPECT_EQ(card().modifier<ui::mod::Scale>()->x, 1.02) << "lifted while dragged";
    ui->host().drag(key, {30, 120}, false);
    EXPECT_EQ(screen().dragX, 90) << "a mostly vertical move leaves the card where it was";
    ui->host().drag(key, {30, 120}, true);
    EXPECT_EQ(screen().dragX, 0);
}

TEST_F(ReviewingTest, EverySessionBeginsFrontUpWhateverTheLastOneLeft) {
    // Closed while revealed, then a new session from the picker.
    startSession(3);
    ui->pressKey("space");
    ASSERT_EQ(screen().flipAngle, 180);
    ui->tapId("study-close");
    EXPECT_EQ(store->phase(), Phase::idle());
    EXPECT_EQ(screen().flipAngle, 0);
    startSession(3);
    EXPECT_TRUE(showingFront());

    // A new session started on the shared store over a revealed first card (doneCount stays 0).
    ui->pressKey("space");
    ASSERT_EQ(store->doneCount(), 0);
    store->start(cards(1), StudyStore::Mode::flashcard);
    ui->render();
    EXPECT_EQ(screen().flipAngle, 0);
    EXPECT_TRUE(showingFront());
    EXPECT_FALSE(ui->hasText("Quên"));

    // A drag held when a session starts does not carry over either.
    ui->host().drag(card().key, {60, 0}, false);
    ASSERT_EQ(screen().dragX, 60);
    runtime.advance(std::chrono::milliseconds(1));
    store->start(cards(2), StudyStore::Mode::flashcard);
    ui->render();
    EXPECT_EQ(screen().dragX, 0);

    // A new session whose first card is revealed before the screen has drawn it stands turned.
    ui->pressKey("space");
    runtime.advance(std::chrono::milliseconds(1));
    store->start(cards(3), StudyStore::Mode::flashcard);
    store->reveal();
    ui->render();
    EXPECT_EQ(screen().flipAngle, 180);
    EXPECT_TRUE(showingBack());
    ui->pressKey("3");

    // Finished revealed, continued from the summary.
    ui->pressKey("space");
    ui->pressKey("3");
    ui->pressKey("space");
    ui->pressKey("3");
    ASSERT_EQ(store->phase(), Phase::summary());
    ui->tapId("summary-continue");
    serveUntil([&] { return store->phase().isReviewing(); });
    ui->render();
    EXPECT_TRUE(showingFront());
    EXPECT_EQ(screen().dragX, 0);
}

TEST_F(ReviewingTest, HapticsOnEveryTurnAndEveryCardDone) {
    startSession(3);
    auto count = [&](ui::Feedback feedback) {
        std::size_t n = 0;
        for (const auto& h : ui->haptics()) n += h.feedback == feedback;
        return n;
    };
    ui->pressKey("space");
    EXPECT_EQ(count(ui::Feedback::selection()), 1u);
    ui->pressKey("3");
    EXPECT_EQ(count(ui::Feedback::impact(ui::Feedback::Flexibility::soft, 1.0)), 1u) << "a card done";
    bool swapped = false;
    for (const auto& t : ui->transactions()) swapped |= t.animation == VLMotion::cardSwap;
    EXPECT_TRUE(swapped);
}

// The card holds the next one for the rating keys to bring on at once: the keys come with the turn, a
// card rated "again" gives way to the one behind it, and the last card holds none.
TEST_F(ReviewingTest, TheCardHoldsTheNextOneForTheRatingKeys) {
    startSession(2);
    const auto held = [&]() -> const ui::mod::Upcoming* {
        const auto staged = ui->findAll([](const ui::Node& n) { return n.modifier<ui::mod::Upcoming>() != nullptr; });
        return staged.empty() ? nullptr : staged.front()->modifier<ui::mod::Upcoming>();
    };
    const auto heldTexts = [&] { return ui->texts(held()->content->node()); };
    const auto shows = [](const std::vector<std::string>& texts, const std::string& text) {
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    };
    ASSERT_NE(held(), nullptr);
    EXPECT_TRUE(held()->keys.empty()) << "no rating before the turn";
    EXPECT_TRUE(shows(heldTexts(), "語2"));
    EXPECT_TRUE(shows(heldTexts(), "THẺ #2"));
    ui->pressKey("space");
    ASSERT_NE(held(), nullptr);
    EXPECT_EQ(held()->keys, (std::vector<std::string>{"1", "2", "3", "4"}));

    ui->pressKey("1");
    ASSERT_NE(held(), nullptr);
    EXPECT_TRUE(shows(heldTexts(), "語1")) << "the card rated again comes back behind this one";
    ui->pressKey("space");
    ui->pressKey("3");
    EXPECT_EQ(held(), nullptr) << "the last card";
}

TEST_F(ReviewingTest, AnEmptySessionShowsNoCardAndCloses) {
    startSession(0);
    EXPECT_EQ(textOf("study-count"), "0/0 thẻ");
    EXPECT_FALSE(ui->hasId("study-card"));
    ui->tapId("study-close");
    EXPECT_TRUE(ui->hasId("study-start"));
}

}  // namespace
}  // namespace velmarin::testing
