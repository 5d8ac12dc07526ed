// KarutaGame: building the pool, dealing rounds, grabbing with its points, pause and end on the manual
// clock, the best score in the defaults store, the stated overlaps, and loads against the local study
// server (thresholds, lessons, a failing search).
#include "games/KarutaGame.h"

#include <gtest/gtest.h>

#include <set>

#include "GameModelFixture.h"

using namespace velmarin;
namespace vt = velmarin::testing;
using namespace std::chrono_literals;
using Tatami = KarutaGame::Tatami;

namespace {

// Keys v0, v1, …, texts 語0, 語1, …; only card 0 lacks a reading, so it is spoken by its text; none
// has an image.
std::vector<Tatami> cards(std::size_t count) {
    std::vector<Tatami> out;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        out.push_back({"v" + n, "語" + n, i == 0 ? std::string() : "ご" + n, "nghĩa " + n, std::nullopt});
    }
    return out;
}

std::vector<std::string> keys(const std::vector<Tatami>& list) {
    std::vector<std::string> out;
    for (const Tatami& t : list) out.push_back(t.key);
    return out;
}

// A server word with the fixed reading よみ; an empty gloss leaves glossVi unset so the card's
// meaning falls back to "?".
VocabDTO word(std::int64_t id, std::string expression, std::string gloss, std::optional<std::vector<std::string>> images) {
    VocabDTO w;
    w.id = id;
    w.expression = std::move(expression);
    w.reading = "よみ";
    if (!gloss.empty()) w.glossVi = {gloss};
    w.imageUrls = std::move(images);
    return w;
}

class KarutaGameTest : public vt::GameModelFixture {
protected:
    void SetUp() override {
        GameModelFixture::SetUp();
        // The game uses the fixture's defaults store for its best score, the seeded random (seed
        // 7) and the recording voice.
        game = make();
    }
    void TearDown() override {
        runtime.advance(std::chrono::seconds(1));  // a flash or a pause still pending ends while the game lives
        game.reset();
        GameModelFixture::TearDown();
    }
    // A factory so a test can build a fresh game after dropping the first.
    std::shared_ptr<KarutaGame> make() { return std::make_shared<KarutaGame>(model, defaults, random(), gameVoice()); }
    // A pool of `count` cards and its first round.
    void deal(std::size_t count) {
        game->setPool(cards(count));
        game->newRound();
    }
    // Any card on the board that is not the target; an empty Tatami if the board holds the target
    // alone.
    Tatami wrongCard() const {
        for (const Tatami& t : game->board())
            if (!(t == *game->target())) return t;
        return {};
    }
    void waitForLoad() {
        // runUntilIdle lets a just-spawned load set loading() before serveUntil tests it, so the
        // wait does not end on the previous load's false.
        runtime.runUntilIdle();
        serveUntil([&] { return !game->loading(); });
    }

    std::shared_ptr<KarutaGame> game;
};

}  // namespace

TEST_F(KarutaGameTest, CardsFromServerWordsAndFromALessonsVocabulary) {
    const std::vector<VocabDTO> words = {
        word(5, "水", "nước", std::vector<std::string>{"img/vocab/5.png", "img/other.png"}),
        word(9, "〇", "", std::nullopt),
        word(9, "〇", "", std::vector<std::string>{}),  // a repeat stays
    };
    // Only a word's first image is kept, an empty list counts as none, a missing gloss shows as
    // "?", and a repeated word stays a second card.
    const std::vector<Tatami> fromWords = {{"v5", "水", "よみ", "nước", "img/vocab/5.png"},
                                           {"v9", "〇", "よみ", "?", std::nullopt},
                                           {"v9", "〇", "よみ", "?", std::nullopt}};
    EXPECT_EQ(KarutaGame::cardsFromWords(words, "vi"), fromWords);

    Card withPicture = vt::makeWord("本", "ほん", "sách");
    withPicture.imagePath = "img/vocab/8.png";
    const std::vector<Card> deck = {withPicture, vt::makeCard("kanji:本", "本", "gốc", "N5", CardKind::kanji),
                                    vt::makeWord("これ", "これ", ""), vt::makeCard("grammar:1", "です", "là", "N5", CardKind::grammar)};
    const std::vector<Tatami> fromDeck = {{"vocab:本", "本", "ほん", "sách", "img/vocab/8.png"},
                                          {"vocab:これ", "これ", "これ", "?", std::nullopt}};
    // From a lesson deck only vocabulary cards become tatami; kanji and grammar cards are skipped.
    EXPECT_EQ(KarutaGame::cardsFromDeck(deck), fromDeck);
    EXPECT_TRUE(KarutaGame::cardsFromDeck({deck[1], deck[3]}).empty()) << "kanji and grammar only: no cards";
}

TEST_F(KarutaGameTest, APoolOfSixOrMoreKeepsItsOrderAndRightGrabsScoreTenTwelveFourteen) {
    deal(8);
    const auto pool = keys(game->pool());
    EXPECT_EQ(keys(game->board()), std::vector<std::string>(pool.begin(), pool.begin() + 6)) << "the first six, in pool order";
    EXPECT_EQ(game->round(), 1);
    ASSERT_TRUE(game->target());
    const auto boardBefore = keys(game->board());

    // A right grab scores 10 plus 2 for each grab already in the streak: 10, 12, 14.
    for (std::int64_t points : {10, 12, 14}) {
        const Tatami target = *game->target();
        const std::int64_t before = game->score();
        game->pick(target);
        EXPECT_EQ(game->score() - before, points);
        EXPECT_EQ(game->pickedKey(), target.key);
        EXPECT_TRUE(game->pickedRight());
        const auto shown = keys(game->board());
        EXPECT_NE(std::find(shown.begin(), shown.end(), target.key), shown.end()) << "the taken card stays in view through the pause";
        // Each pause lasts 600 ms, and the next round is dealt when it ends.
        runtime.advance(600ms);
        if (points == 10) {
            // The next board is the last one without the taken card, then the pool's next card.
            std::vector<std::string> expected;
            for (const auto& key : boardBefore)
                if (key != target.key) expected.push_back(key);
            // pool[6] is the pool's original seventh card, the sixth once the taken card has left
            // the pool.
            expected.push_back(pool[6]);
            EXPECT_EQ(keys(game->board()), expected);
        }
    }
    EXPECT_EQ(game->streak(), 3);
    // round counts deals: the first plus one after each of the three pauses.
    EXPECT_EQ(game->round(), 4);
    EXPECT_EQ(game->haptics().medium, 3);
    EXPECT_EQ(game->haptics().heavy, 0);
}

// A wrong grab scores nothing, resets the streak and gives a heavy haptic; after the pause the
// board returns unchanged though the round number still advances.
TEST_F(KarutaGameTest, AWrongGrabKeepsTheBoardAndTheStreakStartsAgainAtTen) {
    deal(7);
    game->pick(*game->target());
    runtime.advance(600ms);
    ASSERT_EQ(game->streak(), 1);
    const auto board = keys(game->board());
    const auto pool = keys(game->pool());
    game->pick(wrongCard());
    EXPECT_FALSE(game->pickedRight());
    EXPECT_EQ(game->streak(), 0);
    EXPECT_EQ(game->score(), 10);
    EXPECT_EQ(game->haptics().heavy, 1);
    runtime.advance(599ms);
    EXPECT_TRUE(game->pickedKey()) << "still pausing";
    runtime.advance(1ms);
    EXPECT_FALSE(game->pickedKey());
    EXPECT_EQ(keys(game->board()), board) << "the same six in the same order";
    EXPECT_EQ(keys(game->pool()), pool);
    EXPECT_EQ(game->round(), 3);
    game->pick(*game->target());
    // Two grabs right, one wrong, one right: 10 + 0 + 10 = 20 with the bonus restarted.
    EXPECT_EQ(game->score(), 20) << "the bonus starts again at 10";
}

// With four or five cards the whole pool is the board, reshuffled at each deal; with seed 7 six
// deals show more than one order.
TEST_F(KarutaGameTest, APoolOfFourOrFiveIsReshuffledAtEveryDealAndEndsWhenThreeAreLeft) {
    deal(5);
    std::set<std::vector<std::string>> orders;
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(game->board(), game->pool()) << "the whole pool is the board";
        orders.insert(keys(game->board()));
        game->pick(wrongCard());
        runtime.advance(600ms);
    }
    EXPECT_GT(orders.size(), 1u) << "its order changes between deals";

    // The game continues while four or more cards remain and ends once a right grab leaves three.
    game->pick(*game->target());  // five to four: the game goes on
    runtime.advance(600ms);
    ASSERT_TRUE(game->target());
    EXPECT_EQ(game->board().size(), 4u);
    const Tatami last = *game->target();
    game->pick(last);  // four to three
    runtime.advance(599ms);
    // A grab that ends the game still shows its pause; the target clears only when the pause ends.
    EXPECT_EQ(game->target(), last) << "the end waits for the pause";
    runtime.advance(1ms);
    EXPECT_FALSE(game->target()) << "the game is over";
    EXPECT_EQ(game->pool().size(), 3u);
}

TEST_F(KarutaGameTest, TheTargetIsSpokenByItsReadingOrItsTextAndHearRepeatsIt) {
    // A target is spoken by its reading, or by its text when the reading is empty; hear says it
    // again.
    game->setPool(cards(1));  // the one card has no reading
    game->newRound();
    game->hear();
    game->setPool({{"v1", "水", "みず", "nước", std::nullopt}});
    game->newRound();
    EXPECT_EQ(spoken(), (std::vector<std::string>{"語0", "語0", "みず"}));
    // Dealing from an empty pool leaves round, target and speech as they were.
    game->setPool({});
    game->newRound();  // an empty pool deals nothing and says nothing
    EXPECT_EQ(game->round(), 2);
    EXPECT_EQ(game->target()->key, "v1");
    EXPECT_EQ(spoken().size(), 3u);
}

TEST_F(KarutaGameTest, CardsEqualToTheTargetAllLeaveThePoolOnARightGrab) {
    std::vector<Tatami> pool = cards(5);
    // The duplicate equals card 2, so grabbing it right removes both copies: six cards become
    // four, none keyed v2.
    pool.push_back(pool[2]);
    game->setPool(pool);
    game->newRound();
    // Wrong grabs redeal until the twin is the target, drawn from seed 7's sequence.
    while (!(game->target()->key == "v2")) {  // draw until the twin is the target
        game->pick(wrongCard());
        runtime.advance(600ms);
    }
    game->pick(*game->target());
    EXPECT_EQ(game->pool().size(), 4u);
    const auto left = keys(game->pool());
    EXPECT_EQ(std::count(left.begin(), left.end(), "v2"), 0);
}

TEST_F(KarutaGameTest, TheBestIsReadOnAppearanceAndWrittenAtOnceOnlyWhenPassed) {
    // The best is read only on appear; after it the game shows 15.
    defaults->setInteger(KarutaGame::kBestKey, 15);
    game->appear();
    EXPECT_EQ(game->best(), 15);
    deal(8);
    // 10 does not pass 15, so nothing is written; the second grab makes 10 + 12 = 22, which is.
    game->pick(*game->target());  // 10
    EXPECT_EQ(defaults->integer(KarutaGame::kBestKey), 15);
    runtime.advance(600ms);
    game->pick(*game->target());  // 22
    EXPECT_EQ(game->best(), 22);
    EXPECT_EQ(defaults->integer(KarutaGame::kBestKey), 22) << "written at once, not at the end";
    runtime.advance(600ms);
    // replay starts a load, which waitForLoad lets finish before teardown.
    runtime::spawn(game->replay());  // a new game: the score starts at 0, the best stays
    EXPECT_EQ(game->score(), 0);
    EXPECT_EQ(game->best(), 22);
    waitForLoad();
}

// A reload deals over the new pool and keeps score, streak and round; the pause that was running then
// deals once more.
TEST_F(KarutaGameTest, AReloadKeepsTheScoreAndAPauseEndingAfterItDealsAgain) {
    // A level load then two right grabs: score 22, round 2, and the second grab's pause still
    // running.
    run(game->load());
    ASSERT_TRUE(game->target());
    game->pick(*game->target());
    runtime.advance(600ms);
    game->pick(*game->target());
    ASSERT_EQ(game->score(), 22);
    ASSERT_EQ(game->round(), 2);
    // Loading a lesson during the pause deals straight from its cards and keeps score and streak;
    // the pause still ends with its own deal, making round 4 and clearing the grab.
    runtime::spawn(game->pickLesson(1));  // during the pause
    waitForLoad();
    EXPECT_EQ(game->score(), 22);
    EXPECT_EQ(game->streak(), 2);
    EXPECT_EQ(game->round(), 3) << "the reload dealt";
    EXPECT_EQ(game->target()->key.rfind("vocab:", 0), 0u) << "from the lesson's cards";
    const auto board = keys(game->board());
    runtime.advance(600ms);
    EXPECT_EQ(game->round(), 4) << "the pause dealt again";
    EXPECT_FALSE(game->pickedKey());
    EXPECT_EQ(game->board().size(), 6u);
}

// Word searches ask for 40; N5 answers 33 words, enough for a board of six.
TEST_F(KarutaGameTest, LoadsTheLevelOnceAndTooFewWordsFromEveryLevel) {
    run(game->load());
    ASSERT_EQ(requestCount("vocab/search"), 1u);
    EXPECT_EQ(server->lastRequest().query, (QueryItems{{"q", ""}, {"limit", "40"}, {"level", "N5"}}));
    EXPECT_EQ(game->pool().size(), 33u);
    EXPECT_EQ(game->board().size(), 6u);
    EXPECT_EQ(game->round(), 1);
    EXPECT_FALSE(game->loading());

    model->selectLevel("N3");  // no words at N3
    settle();
    run(game->load());
    const auto searches = requestsTo("vocab/search");
    ASSERT_EQ(searches.size(), 3u);
    EXPECT_EQ(searches[1].query, (QueryItems{{"q", ""}, {"limit", "40"}, {"level", "N3"}}));
    // N3 has no words, so a second search drops the level and fills the pool to the limit of 40;
    // the round count carries on.
    EXPECT_EQ(searches[2].query, (QueryItems{{"q", ""}, {"limit", "40"}}));
    EXPECT_EQ(game->pool().size(), 40u);
    EXPECT_EQ(game->round(), 2) << "a reload keeps counting rounds";
}

TEST_F(KarutaGameTest, ALessonNeedsFourWordsAndAFailedSearchKeepsThePool) {
    // Lesson 3 has two words, under the four needed: a shortage message, no error and no deal.
    runtime::spawn(game->pickLesson(3));  // two words
    waitForLoad();
    EXPECT_EQ(game->shortage(), "Bài này chưa đủ từ vựng để chơi. Hãy chọn bài khác.");
    EXPECT_FALSE(game->error()) << "too little content is not a failure";
    EXPECT_FALSE(game->target()) << "no round dealt";
    // Lesson 2 has six words, so its pool is dealt from round 1.
    runtime::spawn(game->pickLesson(2));  // six words
    waitForLoad();
    EXPECT_FALSE(game->error());
    EXPECT_EQ(game->pool().size(), 6u);
    EXPECT_EQ(game->round(), 1);

    runtime::spawn(game->clearLesson());
    stopServer();
    waitForLoad();
    ASSERT_TRUE(game->error());
    EXPECT_EQ(game->error()->rfind("Lỗi kết nối: ", 0), 0u) << *game->error();
    // A failed search keeps the lesson's six cards; retry after the server returns loads the
    // level's 33.
    EXPECT_EQ(game->pool().size(), 6u) << "the pool stays as it was";
    startServer();
    runtime::spawn(game->retry());
    waitForLoad();
    EXPECT_FALSE(game->error());
    EXPECT_EQ(game->pool().size(), 33u);
}

// The screen going away during a pause or a load silences the speech and frees nothing the pending
// work writes to: a load holds the game until it ends; the pause does not hold it, and once the game
// is dropped it deals and speaks nothing.
TEST_F(KarutaGameTest, APauseOrALoadEndingAfterTheGameIsDroppedWritesOnlyIntoTheGameItHolds) {
    deal(6);
    game->pick(*game->target());
    // A weak_ptr observes the game's lifetime without holding it.
    std::weak_ptr<KarutaGame> watched = game;
    const int stops = voice.synthesizer->stopCount();
    game->disappear();
    EXPECT_GT(voice.synthesizer->stopCount(), stops) << "leaving silences the speech";
    game.reset();
    EXPECT_TRUE(watched.expired()) << "the pause does not keep the game";
    const auto said = spoken().size();
    // The pause holds no reference, so once the game is freed its end deals and speaks nothing.
    runtime.advance(600ms);
    EXPECT_EQ(spoken().size(), said) << "a dropped game's pause speaks no round";

    game = make();
    // The running retry task holds the game until its search ends, and it is this test's only word
    // search.
    runtime::spawn(game->retry());
    watched = game;
    game.reset();
    serveUntil([&] { return watched.expired(); });
    EXPECT_EQ(requestCount("vocab/search"), 1u);
}
