// KanjiConnectGame: building the pairs, dealing boards, the pick rule with its miss flash on the manual
// clock, and loads against the local study server (thresholds, lessons, a failing search).
#include "games/KanjiConnectGame.h"

#include <gtest/gtest.h>

#include "GameModelFixture.h"

using namespace velmarin;
namespace vt = velmarin::testing;
using namespace std::chrono_literals;
using Pair = KanjiConnectGame::Pair;
using Side = KanjiConnectGame::Side;

namespace {

// Builds a server entry whose Vietnamese meaning is "nghĩa " plus the character, so an expected
// pair can name its meaning from the character alone.
KanjiDTO entry(std::string ch, std::vector<std::string> hanViet, std::vector<std::string> on = {},
               std::vector<std::string> kun = {}) {
    KanjiDTO k;
    k.ch = std::move(ch);
    k.hanViet = std::move(hanViet);
    k.onReadings = std::move(on);
    k.kunReadings = std::move(kun);
    k.meaningsVi = {"nghĩa " + k.ch};
    return k;
}

// A lesson card of kind kanji with id "kanji:" plus the character; passing nullopt or blank
// Hán-Việt lets a test see such cards dropped.
Card kanjiCard(const std::string& ch, std::optional<std::string> hanViet, std::string reading = {}) {
    Card card = vt::makeCard("kanji:" + ch, ch, "nghĩa " + ch, "N5", CardKind::kanji);
    card.hanViet = std::move(hanViet);
    card.reading = std::move(reading);
    return card;
}

// Pairs with id 0 that start renumbers by position, kanji K0, K1, … and Hán-Việt HV0, HV1, …; only
// even indices get a reading, so pair 1 tests speech without one.
std::vector<Pair> numbered(std::size_t count) {
    std::vector<Pair> pairs;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        pairs.push_back({0, "K" + n, "HV" + n, i % 2 ? std::string() : "r" + n, "m" + n});
    }
    return pairs;
}

std::vector<std::int64_t> ids(const std::vector<Pair>& pairs) {
    std::vector<std::int64_t> out;
    for (const Pair& p : pairs) out.push_back(p.id);
    return out;
}

// Sorting makes the column checks independent of each column's shuffled display order.
std::vector<std::int64_t> sorted(std::vector<std::int64_t> v) {
    std::sort(v.begin(), v.end());
    return v;
}

class KanjiConnectGameTest : public vt::GameModelFixture {
protected:
    // The game gets the fixture's seeded random (seed 7) and recording voice, so its shuffles and
    // speech repeat from run to run.
    void SetUp() override {
        GameModelFixture::SetUp();
        game = std::make_shared<KanjiConnectGame>(model, random(), gameVoice());
    }
    void TearDown() override {
        runtime.advance(std::chrono::seconds(1));  // a flash or a pause still pending ends while the game lives
        game.reset();
        GameModelFixture::TearDown();
    }
    // A game of `count` pairs built by the game itself; returns its pairs by id.
    std::vector<Pair> startWith(std::size_t count) {
        game->start(numbered(count));
        // A copy, sorted so index i holds id i, is kept because game->pairs() loses each pair as
        // it is matched.
        std::vector<Pair> byId(game->pairs().begin(), game->pairs().end());
        std::sort(byId.begin(), byId.end(), [](const Pair& a, const Pair& b) { return a.id < b.id; });
        return byId;
    }
    std::vector<Pair> board() const { return game->left(); }
    void load() { run(game->load()); }

    std::shared_ptr<KanjiConnectGame> game;
};

}  // namespace

TEST_F(KanjiConnectGameTest, PairsFromServerEntriesSkipWhatCannotBePlayed) {
    const std::vector<KanjiDTO> entries = {
        entry("日", {" NHẬT\t"}, {"ニチ", "ジツ"}, {"ひ"}),
        entry("月", {}),                        // no Hán-Việt: skipped, 月 still free
        entry("山", {"\u3000 "}, {"サン"}),     // blank after trimming (an ideographic space): skipped
        entry("月", {"NGUYỆT"}, {}, {"つき"}),  // takes 月, reading from kun
        entry("日", {"NHỰT"}, {"ニチ"}),        // 日 already taken
        entry("山", {"SƠN"}, {"サン"}),         // the blank entry did not reserve 山
        entry("〆", {"X"}),                     // neither on nor kun: no reading
        entry("木", {"MỘC\n"}, {""}),           // a line break is not trimmed; an empty first on-reading is kept empty
    };
    // Pairs follow the entries' order with each character once, at its first playable entry; an
    // entry skipped for blank Hán-Việt reserves nothing, and the reading is the first on-reading,
    // else the first kun-reading, else empty.
    const std::vector<Pair> expected = {
        {0, "日", "NHẬT", "ニチ", "nghĩa 日"}, {0, "月", "NGUYỆT", "つき", "nghĩa 月"}, {0, "山", "SƠN", "サン", "nghĩa 山"},
        {0, "〆", "X", "", "nghĩa 〆"},         {0, "木", "MỘC\n", "", "nghĩa 木"},
    };
    EXPECT_EQ(KanjiConnectGame::pairsFromKanji(entries, "vi"), expected);
}

// Unlike pairsFromKanji, lesson cards keep a repeated character as a second pair; cards of any
// kind other than kanji, and kanji cards whose Hán-Việt is absent or blank after trimming, give
// none.
TEST_F(KanjiConnectGameTest, PairsFromLessonCardsKeepRepeatsAndSkipOtherKinds) {
    const std::vector<Card> deck = {
        vt::makeWord("日本", "にほん", "Nhật Bản"),  // vocabulary: not a pair
        kanjiCard("人", " NHÂN ", "ジン"),
        kanjiCard("大", std::nullopt),
        kanjiCard("小", "\t"),
        kanjiCard("人", "NHÂN", "ひと"),  // the same character again: a second pair
    };
    const std::vector<Pair> expected = {{0, "人", "NHÂN", "ジン", "nghĩa 人"}, {0, "人", "NHÂN", "ひと", "nghĩa 人"}};
    EXPECT_EQ(KanjiConnectGame::pairsFromCards(deck), expected);
}

TEST_F(KanjiConnectGameTest, SixPairsDealBoardsOfFourThenTwoAndTheStreakCrossesBoards) {
    const auto pairs = startWith(6);
    EXPECT_EQ(sorted(ids(game->pairs())), (std::vector<std::int64_t>{0, 1, 2, 3, 4, 5}));
    ASSERT_EQ(board().size(), 4u);
    // Both columns hold the board, the first four pairs of the game's order, each in its own order.
    const std::vector<std::int64_t> order = ids(game->pairs());
    // Holds for the fixture's seed 7, whose shuffle of six moves at least one pair from its
    // numbered place.
    EXPECT_NE(order, (std::vector<std::int64_t>{0, 1, 2, 3, 4, 5})) << "numbered, then shuffled";
    const std::vector<std::int64_t> firstFour(order.begin(), order.begin() + 4);
    EXPECT_EQ(sorted(ids(game->left())), sorted(firstFour));
    EXPECT_EQ(sorted(ids(game->right())), sorted(firstFour));

    // Alternating which side is tapped first shows a match does not depend on order, and each
    // match raises the streak by one.
    for (int i = 0; i < 4; ++i) {
        const Pair p = board().front();
        game->pick(p, i % 2 ? Side::hanviet : Side::kanji);  // either side first
        game->pick(p, i % 2 ? Side::kanji : Side::hanviet);
        EXPECT_EQ(game->streak(), i + 1);
    }
    // The next board is dealt only once every pair on the first is matched, and it holds all that
    // remain, here two.
    EXPECT_EQ(board().size(), 2u) << "the second board holds the two left";
    EXPECT_EQ(game->pairs().size(), 2u);
    EXPECT_EQ(sorted(ids(game->right())), sorted(ids(game->pairs())));
    // Picking from the back and Hán-Việt first keeps the streak running across the boards to 6
    // with no mistake.
    while (!board().empty()) {
        const Pair p = board().back();
        game->pick(p, Side::hanviet);
        game->pick(p, Side::kanji);
    }
    EXPECT_TRUE(game->pairs().empty()) << "the game is over";
    EXPECT_EQ(game->matched(), 6);
    EXPECT_EQ(game->streak(), 6);
    EXPECT_EQ(game->mistakes(), 0);
    EXPECT_EQ(game->haptics().heavy, 0) << "a match taps nothing";
}

TEST_F(KanjiConnectGameTest, AMatchLeavesBothColumnsAndSpeaksTheKanjiWithItsReading) {
    const auto pairs = startWith(4);
    game->pick(pairs[0], Side::hanviet);
    game->pick(pairs[0], Side::kanji);
    game->pick(pairs[1], Side::kanji);
    game->pick(pairs[1], Side::hanviet);
    // Speech joins kanji and reading with the ideographic comma "、"; an empty reading leaves the
    // kanji alone.
    EXPECT_EQ(spoken(), (std::vector<std::string>{"K0、r0", "K1"})) << "without a reading, the kanji alone";
    EXPECT_EQ(sorted(ids(game->left())), (std::vector<std::int64_t>{2, 3}));
    EXPECT_EQ(sorted(ids(game->right())), (std::vector<std::int64_t>{2, 3}));
    EXPECT_FALSE(game->selectedKanji());
    EXPECT_FALSE(game->selectedHanViet());
    EXPECT_FALSE(game->flashWrong());
}

// A second tap on the selected tile clears it; a tap on another tile of the same column replaces
// the selection; neither counts as a mistake.
TEST_F(KanjiConnectGameTest, TappingASelectedTileDeselectsItAndAnotherInItsColumnMovesTheSelection) {
    const auto pairs = startWith(4);
    game->pick(pairs[0], Side::kanji);
    EXPECT_TRUE(game->isSelected(pairs[0], Side::kanji));
    EXPECT_FALSE(game->isSelected(pairs[0], Side::hanviet));
    game->pick(pairs[0], Side::kanji);
    EXPECT_FALSE(game->selectedKanji());
    game->pick(pairs[0], Side::kanji);
    game->pick(pairs[2], Side::kanji);
    EXPECT_EQ(game->selectedKanji(), pairs[2]);
    EXPECT_FALSE(game->isSelected(pairs[0], Side::kanji));
    EXPECT_EQ(game->mistakes(), 0);
}

// A miss counts a mistake, resets the streak, gives one heavy haptic and flashes the Hán-Việt
// column whichever side was tapped last; selections clear 400 ms after the miss.
TEST_F(KanjiConnectGameTest, AMissFlashesTheHanVietTileForFourTenthsThenClearsBothSelections) {
    const auto pairs = startWith(4);
    game->pick(pairs[0], Side::hanviet);
    game->pick(pairs[1], Side::kanji);  // the kanji side was tapped last: the reading still flashes
    EXPECT_EQ(game->mistakes(), 1);
    EXPECT_EQ(game->streak(), 0);
    EXPECT_EQ(game->haptics().heavy, 1);
    EXPECT_EQ(game->flashWrong(), Side::hanviet);
    EXPECT_TRUE(game->showsFlash(pairs[0], Side::hanviet));
    EXPECT_FALSE(game->showsFlash(pairs[1], Side::kanji));
    EXPECT_TRUE(game->isSelected(pairs[1], Side::kanji)) << "both stay selected through the flash";

    runtime.advance(399ms);
    EXPECT_EQ(game->flashWrong(), Side::hanviet);
    // A Hán-Việt tile selected during the flash flashes too, and the reset clears it as well.
    game->pick(pairs[2], Side::hanviet);
    EXPECT_EQ(game->mistakes(), 2) << "another wrong pair is a further miss";
    EXPECT_TRUE(game->showsFlash(pairs[2], Side::hanviet));
    // At 400 ms the first miss's reset fires and clears both columns, including the Hán-Việt tile
    // picked during the flash.
    runtime.advance(1ms);
    EXPECT_FALSE(game->flashWrong());
    EXPECT_FALSE(game->selectedKanji()) << "the first miss's reset clears what the second selected";
    EXPECT_FALSE(game->selectedHanViet());
    // The second miss's reset comes at 800 ms with nothing selected, and a miss never removes a
    // pair from the game.
    runtime.advance(400ms);  // the second reset finds nothing to clear
    EXPECT_FALSE(game->flashWrong());
    EXPECT_EQ(game->pairs().size(), 4u);
}

// During a flash the kanji selection stays, so moving the Hán-Việt selection onto its pair makes a
// match, counted like any other.
TEST_F(KanjiConnectGameTest, WithinTheFlashATapThatMakesAPairMatches) {
    const auto pairs = startWith(4);
    game->pick(pairs[0], Side::kanji);
    game->pick(pairs[1], Side::hanviet);
    game->pick(pairs[0], Side::hanviet);  // the reading's selection moves onto the kanji's pair
    EXPECT_EQ(game->matched(), 1);
    EXPECT_EQ(game->streak(), 1);
    EXPECT_EQ(game->flashWrong(), Side::hanviet) << "a match leaves the flash to its reset";
    game->pick(pairs[2], Side::kanji);
    game->pick(pairs[2], Side::kanji);  // a tap on a selected tile only deselects
    EXPECT_EQ(game->mistakes(), 1);
    runtime.advance(400ms);
    EXPECT_FALSE(game->flashWrong());
}

// Matching goes by id, not text: two pairs with the same character and Hán-Việt are distinct, and
// crossing them is a miss.
TEST_F(KanjiConnectGameTest, LookAlikePairsFromTwoCardsOfOneCharacterDoNotMatchEachOther) {
    std::vector<Pair> twins = KanjiConnectGame::pairsFromCards({kanjiCard("人", "NHÂN"), kanjiCard("人", "NHÂN")});
    game->start(twins);
    ASSERT_EQ(game->pairs().size(), 2u);
    const Pair a = game->left()[0], b = game->left()[1];
    ASSERT_NE(a.id, b.id);
    game->pick(a, Side::kanji);
    game->pick(b, Side::hanviet);
    EXPECT_EQ(game->mistakes(), 1);
    EXPECT_EQ(game->matched(), 0);
}

// Starting with no pairs leaves the game and both columns empty, with nothing to deal.
TEST_F(KanjiConnectGameTest, AGameOfNoPairsIsOverAtOnce) {
    game->start({});
    EXPECT_TRUE(game->pairs().empty());
    EXPECT_TRUE(game->left().empty());
    EXPECT_TRUE(game->right().empty());
}

// A level load searches once with an empty query, a limit of 50 and the selected level; N5 gives
// 18 playable pairs and a first board of four.
TEST_F(KanjiConnectGameTest, LoadsTheLevelOnceAndALevelWithTooFewEntriesFromEveryLevel) {
    load();
    ASSERT_EQ(requestCount("kanji/search"), 1u);
    EXPECT_EQ(server->lastRequest().query, (QueryItems{{"q", ""}, {"limit", "50"}, {"level", "N5"}}));
    EXPECT_FALSE(game->loading());
    EXPECT_FALSE(game->error());
    EXPECT_EQ(game->pairs().size(), 18u);
    EXPECT_EQ(game->left().size(), 4u);

    model->selectLevel("N4");  // three kanji
    settle();
    load();
    // Three searches in all: N5, then N4, which gives too few pairs, then a retry without the
    // level, whose answer replaces the N4 one.
    const auto searches = requestsTo("kanji/search");
    ASSERT_EQ(searches.size(), 3u);
    EXPECT_EQ(searches[1].query, (QueryItems{{"q", ""}, {"limit", "50"}, {"level", "N4"}}));
    EXPECT_EQ(searches[2].query, (QueryItems{{"q", ""}, {"limit", "50"}}));
    EXPECT_EQ(game->pairs().size(), 35u) << "every level's kanji but 込, which has no Hán-Việt; the first answer dropped";
}

TEST_F(KanjiConnectGameTest, ALessonNeedsFourPairsAndClearingItReturnsToTheLevel) {
    // Lesson 1 holds four kanji, just enough for a game.
    runtime::spawn(game->pickLesson(1));  // four kanji
    serveUntil([&] { return !game->loading(); });
    EXPECT_FALSE(game->error());
    std::vector<std::string> chars;
    for (const Pair& p : game->pairs()) chars.push_back(p.kanji);
    std::sort(chars.begin(), chars.end());
    EXPECT_EQ(chars, (std::vector<std::string>{"人", "学", "日", "本"}));

    game->pick(game->left()[0], Side::kanji);
    game->pick(game->left()[0], Side::hanviet);
    ASSERT_EQ(game->matched(), 1);
    runtime::spawn(game->pickLesson(2));  // three kanji
    // runUntilIdle lets the spawned task start first, so loading() reflects it before serveUntil
    // tests it; otherwise the wait could end at once on the previous load's false.
    runtime.runUntilIdle();
    serveUntil([&] { return !game->loading(); });
    EXPECT_EQ(game->shortage(), "Bài này chưa đủ kanji để chơi. Hãy chọn bài khác.");
    EXPECT_FALSE(game->error()) << "too little content is not a failure";
    // A refused lesson still resets matched and streak, but the pairs stay as they were, the three
    // left after one match.
    EXPECT_EQ(game->matched(), 0) << "the counters start afresh with every load, a refused one too";
    EXPECT_EQ(game->pairs().size(), 3u) << "the last game stays behind the message";

    runtime::spawn(game->pickLesson(3));  // vocabulary only
    runtime.runUntilIdle();
    serveUntil([&] { return !game->loading(); });
    EXPECT_EQ(game->shortage(), "Bài này chưa đủ kanji để chơi. Hãy chọn bài khác.");

    // Clearing the lesson loads the level again: no lesson number, 18 pairs.
    runtime::spawn(game->clearLesson());
    runtime.runUntilIdle();
    serveUntil([&] { return !game->loading(); });
    EXPECT_FALSE(game->lessonNo());
    EXPECT_FALSE(game->error());
    EXPECT_EQ(game->pairs().size(), 18u);
}

TEST_F(KanjiConnectGameTest, AFailedSearchShowsItsMessageAndRetryLoadsAgain) {
    load();
    // A copy of the pairs before the failure shows a failed search leaves the game as it was.
    const auto before = game->pairs();
    stopServer();
    load();
    ASSERT_TRUE(game->error());
    // The error text begins with the "Lỗi kết nối: " prefix followed by a detail that varies, so
    // only the prefix is checked.
    EXPECT_EQ(game->error()->rfind("Lỗi kết nối: ", 0), 0u) << *game->error();
    EXPECT_EQ(game->pairs(), before);
    startServer();
    runtime::spawn(game->retry());
    runtime.runUntilIdle();
    serveUntil([&] { return !game->loading(); });
    EXPECT_FALSE(game->error());
    EXPECT_EQ(game->pairs().size(), 18u);
}

// The screen going away during a miss's flash or a load silences the speech and frees nothing the
// pending work writes to: a load holds the game until it ends; the flash's reset does not hold it.
TEST_F(KanjiConnectGameTest, AFlashOrALoadEndingAfterTheGameIsDroppedWritesOnlyIntoTheGameItHolds) {
    const auto pairs = startWith(4);
    game->pick(pairs[0], Side::kanji);
    game->pick(pairs[1], Side::hanviet);
    // A weak_ptr observes the game's lifetime without holding it.
    std::weak_ptr<KanjiConnectGame> watched = game;
    const int stops = voice.synthesizer->stopCount();
    game->disappear();
    EXPECT_GT(voice.synthesizer->stopCount(), stops) << "leaving silences the speech";
    game.reset();
    EXPECT_TRUE(watched.expired()) << "the reset does not keep the game";
    // The flash's reset was scheduled without holding the game, so it fires after the game is
    // freed and must touch nothing of it.
    runtime.advance(400ms);  // the reset fires into nothing

    game = std::make_shared<KanjiConnectGame>(model, random(), gameVoice());
    // The running retry task holds the game: after the test drops its reference the game stays
    // alive until the search ends, which serveUntil waits for; it is the only search this test
    // makes.
    runtime::spawn(game->retry());
    watched = game;
    game.reset();
    serveUntil([&] { return watched.expired(); });
    EXPECT_EQ(requestCount("kanji/search"), 1u);
}
