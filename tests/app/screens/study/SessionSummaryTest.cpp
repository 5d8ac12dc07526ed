// The session summary: its figures and accuracy, the grade distribution, and the two ways on, with a
// continue whose deck arrives late starting nothing the learner has since left.
#include <gtest/gtest.h>

#include "StudyFixture.h"
#include "screens/study/SessionSummaryView.h"
#include "screens/study/RatingBar.h"
#include "shell/design/VLTheme.h"

namespace velmarin::testing {
namespace {

using Phase = StudyStore::Phase;

// Builds a ratings list in grade order, all agains first, then hards, goods and easys; for example
// grades(1, 0, 1, 1) gives again, good, easy.
std::vector<Rating> grades(int again, int hard, int good, int easy) {
    std::vector<Rating> list;
    list.insert(list.end(), again, Rating::again);
    list.insert(list.end(), hard, Rating::hard);
    list.insert(list.end(), good, Rating::good);
    list.insert(list.end(), easy, Rating::easy);
    return list;
}

// The cases show accuracy as the share of gradings other than "again": hard counts as remembered,
// as in 1 of 3 giving 33. Halves round up, as in 1 of 8 giving 12.5 and then 13. An empty list
// gives 0 with a dash label.
TEST(SessionSummaryAccuracy, RoundsHalvesAwayFromZero) {
    struct Case { std::vector<Rating> ratings; int accuracy; const char* label; };
    const Case cases[] = {
        {grades(7, 0, 1, 0), 13, "13%"},  // 12.5
        {grades(2, 1, 0, 0), 33, "33%"},
        {grades(1, 0, 1, 1), 67, "67%"},
        {grades(0, 1, 1, 1), 100, "100%"},
        {grades(3, 0, 0, 0), 0, "0%"},
        {grades(1, 0, 0, 1), 50, "50%"},
        {{}, 0, "—"},
    };
    for (const Case& c : cases) {
        // Tags any failure in this iteration with the expected label, so the failing case can be
        // told apart.
        SCOPED_TRACE(c.label);
        EXPECT_EQ(SessionSummaryView::accuracy(c.ratings), c.accuracy);
        EXPECT_EQ(SessionSummaryView::accuracyLabel(c.ratings), c.label);
    }
}

// Runs whole sessions through the fixture's store and reads the summary the screen draws for them.
class SessionSummaryTest : public StudyFixture {
protected:
    // A session of `count` cards graded in order; "again" queues the card once more.
    void finishSession(int count, const std::vector<Rating>& given) {
        store->start(cards(count), StudyStore::Mode::flashcard);
        // Each rating applies to the current card at the runtime's present time. Since "again"
        // queues the card once more, `given` must include those repeats, or the session never
        // reaches its summary.
        for (Rating rating : given) store->rate(rating, runtime.now());
        ui->render();
        // An ASSERT inside a helper only returns from the helper, so a test calling this keeps
        // running after a failure here.
        ASSERT_EQ(store->phase(), Phase::summary());
    }
    // Reads the fill of each grade cell in the bar. A child whose Frame has a fixed width is a gap
    // and is skipped, so only the grade cells remain.
    std::vector<ui::Color> barCells() const {
        std::vector<ui::Color> colors;
        for (const auto& cell : ui->findId("summary-bar").children)
            if (!cell.node().modifier<ui::mod::Frame>()->width) colors.push_back(*cell.node().as<ui::ShapeData>().fill);  // not a gap
        return colors;
    }
};

TEST_F(SessionSummaryTest, FiguresCountEveryGradingRepeatsIncluded) {
    // Three cards, each forgotten once and remembered later: six gradings.
    finishSession(3, {Rating::again, Rating::again, Rating::again, Rating::good, Rating::hard, Rating::good});
    // Three agains, then good, hard, good: six gradings in all. Three are not "again", so accuracy
    // is 3 of 6, 50%.
    EXPECT_EQ(textOf("summary-done"), "6");
    EXPECT_EQ(textOf("summary-minutes"), "0") << "under a minute";
    EXPECT_EQ(textOf("summary-accuracy"), "50%");
    EXPECT_EQ(ui->texts(ui->findId("summary-legend")),
              (std::vector<std::string>{"Quên 3", "Khó 1", "Nhớ 2"})) << "no entry for a grade never given";
    const std::vector<ui::Color> expected{VLColor::sakura, VLColor::sakura, VLColor::sakura, VLColor::ochre,
                                          VLColor::matcha, VLColor::matcha};
    EXPECT_EQ(barCells(), expected) << "each grade's share of the bar, forgotten to easy";
    // Six grade cells plus one gap between each pair of neighbouring grades (again–hard,
    // hard–good) makes 8 children.
    EXPECT_EQ(ui->findId("summary-bar").children.size(), 8u) << "2 points between the three grades";
}

TEST_F(SessionSummaryTest, OnlyEasyFillsTheBarWithOneGrade) {
    finishSession(2, {Rating::easy, Rating::easy});
    EXPECT_EQ(textOf("summary-accuracy"), "100%");
    EXPECT_EQ(ui->texts(ui->findId("summary-legend")), std::vector<std::string>{"Dễ 2"});
    // Easy is drawn in the action colour, and a bar with a single grade has no gap at all.
    EXPECT_EQ(barCells(), (std::vector<ui::Color>{VLColor::action, VLColor::action}));
    EXPECT_EQ(ui->findId("summary-bar").children.size(), 2u) << "no gap without a neighbour";
}

TEST_F(SessionSummaryTest, ASessionWithoutGradesShowsADash) {
    store->start(cards(2), StudyStore::Mode::flashcard);
    // A skip finishes a card without rating it, so the session reaches its summary with an empty
    // ratings list.
    store->skip();
    store->skip();
    ui->render();
    ASSERT_EQ(store->phase(), Phase::summary());
    EXPECT_EQ(textOf("summary-done"), "2") << "skipped cards count as done";
    EXPECT_EQ(textOf("summary-accuracy"), "—");
    EXPECT_TRUE(ui->findId("summary-bar").children.empty());
    EXPECT_TRUE(ui->findId("summary-legend").children.empty());
}

TEST_F(SessionSummaryTest, MinutesAreWholeMinutesSinceTheStart) {
    store->start(cards(1), StudyStore::Mode::flashcard);
    // 150 s is 2.5 minutes, and the summary shows 2: minutes are truncated, not rounded.
    runtime.advance(std::chrono::seconds(150));
    store->rate(Rating::good, runtime.now());
    ui->render();
    EXPECT_EQ(textOf("summary-minutes"), "2");
}

TEST_F(SessionSummaryTest, ContinueStartsAFlashcardSessionOnTheReloadedDeck) {
    store->start(cards(5), StudyStore::Mode::quiz);
    ASSERT_EQ(store->mode(), StudyStore::Mode::quiz);
    for (int i = 0; i < 5; ++i) store->rate(Rating::good, runtime.now());
    ui->render();
    ui->tapId("summary-continue");
    // Continue only asks for a deck, so the test serves the loop until the reloaded deck has
    // started the new session.
    serveUntil([&] { return store->phase().isReviewing(); });
    ui->render();
    EXPECT_EQ(store->mode(), StudyStore::Mode::flashcard) << "whatever the last session's mode";
    EXPECT_EQ(store->doneCount(), 0);
    EXPECT_TRUE(store->ratings().empty());
    // The new queue must match the due queue's own ordering at the present time, both in length
    // and in its first card.
    const auto ordered = model->dueQueue().ordered(runtime.now());
    ASSERT_EQ(store->queue().size(), ordered.size());
    EXPECT_EQ(store->current()->itemKey, ordered.front().itemKey);
}

TEST_F(SessionSummaryTest, ContinuePressedTwiceLoadsOnceAndHomeMeanwhileWins) {
    finishSession(1, {Rating::good});
    ui->tapId("summary-continue");
    // The second tap comes while the first load is still pending. The single vocab/search request
    // below shows that it started no second load.
    ui->tapId("summary-continue");  // again while the deck loads: nothing more
    serveUntil([&] { return store->phase().isReviewing(); });
    settle();
    EXPECT_EQ(requestsTo("vocab/search"), 1u);

    // Continue, then home before the deck has arrived: the picker stays.
    ui->render();
    ui->tapId("study-close");
    // After the close, a fresh one-card session is finished, so the summary is up again for the
    // second half.
    finishSession(1, {Rating::good});
    ui->tapId("summary-continue");
    // Home is tapped before any deck has been served, so the phase is already idle while the
    // request is still pending.
    ui->tapId("summary-home");
    EXPECT_EQ(store->phase(), Phase::idle());
    // Waits for the second load's request, then settles so its late reply is fully handled before
    // the phase is checked.
    serveUntil([&] { return requestsTo("vocab/search") == 2u; });
    settle();
    ui->render();
    EXPECT_EQ(store->phase(), Phase::idle()) << "the late deck starts no session";
    EXPECT_TRUE(ui->hasId("study-start"));
}

TEST(RatingColors, SharedByTheBarAndTheSummary) {
    // The summary's bar and legend use these same colours, as the bar expectations above show.
    EXPECT_EQ(ratingColor(Rating::again), VLColor::sakura);
    EXPECT_EQ(ratingColor(Rating::hard), VLColor::ochre);
    EXPECT_EQ(ratingColor(Rating::good), VLColor::matcha);
    EXPECT_EQ(ratingColor(Rating::easy), VLColor::action);
}

}  // namespace
}  // namespace velmarin::testing
