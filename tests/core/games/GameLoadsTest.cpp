// The games' loads against the local study server, each threshold row on a content folder of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include <nlohmann/json.hpp>

#include "AppModelFixture.h"
#include "GameTestSupport.h"
#include "games/ConjugationBattle.h"
#include "games/VocabRush.h"
#include "system/AtomicFile.h"

using namespace velmarin;
using namespace velmarin::testing;
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Awaits the task and then sets the flag, so a spawned load can be waited for with `runUntil`.
runtime::Task<void> finished(runtime::Task<void> work, bool& done) {
    co_await work;
    done = true;
}

class GameLoads : public AppModelFixture {
protected:
    // The games are dropped before the fixture's tear-down, which releases the model and server
    // they use.
    void TearDown() override {
        battle.reset();
        rush.reset();
        AppModelFixture::TearDown();
    }
    // The sample content with only the first `n5Count` words of `which` kept at N5 (the others move
    // to N4): "verbs" counts the words tagged as verbs, "words" every word.
    static fs::path contentWithN5(const TempFolder& folder, const std::string& which, int n5Count) {
        const fs::path content = folder.path() / "content";
        fs::copy(studyserver::ServerOptions::defaults().contentFolder, content, fs::copy_options::recursive);
        std::ifstream in(content / "vocab.json");
        json vocab = json::parse(in);
        int kept = 0;
        for (json& word : vocab) {
            // Only words whose levels are exactly ["N5"] are counted, and in "verbs" mode a word
            // also needs a part-of-speech tag starting with "v". Counted words past the first
            // `n5Count` are moved to N4. With 7, for example, the eighth N5 verb onward becomes
            // N4.
            const bool isN5 = word["levels"] == json::array({"N5"});
            bool verb = false;
            for (const auto& tag : word.value("pos", json::array())) verb |= tag.get<std::string>().starts_with("v");
            if (!isN5 || (which == "verbs" && !verb)) continue;
            if (kept++ >= n5Count) word["levels"] = json::array({"N4"});
        }
        // Fails if the sample content has fewer matching words than asked for.
        EXPECT_GE(kept, n5Count);
        EXPECT_TRUE(platform::writeFileAtomically(content / "vocab.json", vocab.dump()));
        return content;
    }
    // The model is made after the server starts so that it uses that server.
    void serve(std::optional<fs::path> content = std::nullopt) {
        startServer(content);
        makeModel();
    }
    void openBattle() {
        battle = std::make_shared<ConjugationBattle>(ConjugationBattle::Services{model, defaults, voice.tts.get(), GameRandom::seeded(5)});
        battle->appear();
    }
    void openRush() {
        rush = std::make_shared<VocabRush>(VocabRush::Services{model, defaults, voice.tts.get(), GameRandom::seeded(5)});
        rush->appear();
    }
    std::vector<studyserver::SeenRequest> searches() const { return requestsTo("vocab/search"); }
    // Returns the first value for the name, or nullopt when the request has no such query item.
    static std::optional<std::string> queryItem(const studyserver::SeenRequest& request, const std::string& name) {
        for (const auto& [key, value] : request.query)
            if (key == name) return value;
        return std::nullopt;
    }

    RecordedVoice voice;
    std::shared_ptr<ConjugationBattle> battle;
    std::shared_ptr<VocabRush> rush;
};

}  // namespace

// Seven N5 verbs are too few, so the battle searches again with no level. With eight, one N5
// search is enough.
TEST_F(GameLoads, BattleSearchesAgainWithoutALevelBelowEightVerbs) {
    struct Case { int n5Verbs; std::size_t searches; };
    for (const Case c : {Case{7, 2}, Case{8, 1}}) {
        SCOPED_TRACE(c.n5Verbs);
        TempFolder folder;
        serve(contentWithN5(folder, "verbs", c.n5Verbs));
        openBattle();
        runTask(runtime, battle->load());
        const auto seen = searches();
        ASSERT_EQ(seen.size(), c.searches);
        EXPECT_EQ(queryItem(seen[0], "level"), "N5");
        EXPECT_EQ(queryItem(seen[0], "limit"), "80");
        EXPECT_EQ(queryItem(seen[0], "q"), "");
        // The first search asks for 80 words at N5, with an empty query and no examples item.
        EXPECT_EQ(queryItem(seen[0], "examples"), std::nullopt);
        if (c.searches == 2) {
            EXPECT_EQ(queryItem(seen[1], "level"), std::nullopt);
            EXPECT_EQ(battle->verbs().size(), 23u) << "every level's verbs replace the seven";
        } else {
            EXPECT_EQ(battle->verbs().size(), 8u);
        }
        EXPECT_EQ(battle->phase(), ConjugationBattle::Phase::fighting);
        EXPECT_TRUE(battle->isTicking());
        // Each case gets its own content folder, so the game, the model and the server are torn
        // down before the next case starts a fresh server.
        battle.reset();
        settle();
        model.reset();
        stopServer();
    }
}

// The rush asks for 40 words at N5. With three or fewer it searches again with no level, and with
// four it plays exactly those four.
TEST_F(GameLoads, RushSearchesAgainWithoutALevelForThreeWordsOrFewer) {
    struct Case { int n5Words; std::size_t searches, items; };
    for (const Case c : {Case{3, 2, 0}, Case{4, 1, 4}}) {
        SCOPED_TRACE(c.n5Words);
        TempFolder folder;
        serve(contentWithN5(folder, "words", c.n5Words));
        openRush();
        runTask(runtime, rush->load());
        const auto seen = searches();
        ASSERT_EQ(seen.size(), c.searches);
        EXPECT_EQ(queryItem(seen[0], "level"), "N5");
        EXPECT_EQ(queryItem(seen[0], "limit"), "40");
        if (c.searches == 2) {
            EXPECT_EQ(queryItem(seen[1], "level"), std::nullopt);
            EXPECT_GT(rush->items().size(), 4u) << "the second answer is played";
        } else {
            EXPECT_EQ(rush->items().size(), c.items);
        }
        EXPECT_EQ(rush->phase(), VocabRush::Phase::playing);
        EXPECT_EQ(rush->error(), std::nullopt);
        rush.reset();
        settle();
        model.reset();
        stopServer();
    }
}

TEST_F(GameLoads, LessonsPlayTheirOwnVocabulary) {
    serve();
    openBattle();
    // A lesson is loaded without a search. Lesson 2 holds three different verbs for the battle.
    runTask(runtime, battle->pickLesson(2));
    EXPECT_TRUE(searches().empty()) << "a lesson needs no search and has no minimum";
    std::set<std::string> verbs;
    for (const auto& verb : battle->verbs()) verbs.insert(verb.expression);
    EXPECT_EQ(verbs.size(), 3u);
    EXPECT_EQ(battle->phase(), ConjugationBattle::Phase::fighting);
    EXPECT_EQ(battle->lessonNo(), 2);

    openRush();
    // Lesson 3 has too few words for the rush, and lesson 99 cannot be fetched. Both end the rush
    // with the same message, and a later good lesson clears the error.
    runTask(runtime, rush->pickLesson(3));
    EXPECT_EQ(rush->phase(), VocabRush::Phase::gameOver);
    EXPECT_EQ(rush->error(), "Bài này chưa đủ từ vựng để chơi.");
    EXPECT_EQ(rush->lessonNo(), 3) << "the lesson stays chosen, so a replay tries it again";
    runTask(runtime, rush->pickLesson(99));
    EXPECT_EQ(rush->error(), "Bài này chưa đủ từ vựng để chơi.") << "a lesson that cannot be fetched";
    runTask(runtime, rush->pickLesson(2));
    EXPECT_EQ(rush->phase(), VocabRush::Phase::playing);
    EXPECT_GE(rush->items().size(), 4u);
    EXPECT_EQ(rush->error(), std::nullopt);

    // An empty lesson deck ends the battle at once, as a loss with no score.
    runTask(runtime, battle->pickLesson(99));
    EXPECT_EQ(battle->phase(), ConjugationBattle::Phase::over) << "an empty deck ends at once";
    EXPECT_FALSE(battle->victory());
    EXPECT_EQ(battle->score(), 0);
}

TEST_F(GameLoads, ASearchErrorEndsTheGame) {
    serve();
    openBattle();
    openRush();
    runTask(runtime, battle->load());
    // One right answer scores 120, which must outlive the failed reload.
    battle->resolve(battle->round()->answer);  // some score to keep
    ASSERT_EQ(searches().size(), 1u);
    stopServer();
    // The server is stopped, so the replay's search fails. That ends the battle, clears its verbs
    // and ends the running pause, but keeps the score.
    runTask(runtime, battle->replay());
    EXPECT_EQ(battle->phase(), ConjugationBattle::Phase::over);
    EXPECT_TRUE(battle->verbs().empty());
    EXPECT_EQ(battle->score(), 120) << "the result card keeps what it held";
    EXPECT_FALSE(battle->isTicking());
    EXPECT_FALSE(battle->isPausing()) << "the running battle's pause ended with the reload";

    runTask(runtime, rush->load());
    EXPECT_EQ(rush->phase(), VocabRush::Phase::gameOver);
    ASSERT_TRUE(rush->error());
    EXPECT_TRUE(rush->error()->starts_with("Lỗi kết nối: ")) << *rush->error();
    // The server is started again because the fixture's tear-down uses it.
    startServer();  // for the model's tear-down
}

TEST_F(GameLoads, OnlyTheLatestRushLoadFillsTheGame) {
    serve();
    openRush();
    // A lesson (two trips: the lesson, then its cards' memory) and, before it lands, back to the level
    // (one trip): the lesson's late answer must not replace the level's game.
    bool lessonDone = false, levelDone = false;
    // The lesson load needs two trips and the level load needs one. So the level's answer arrives
    // first, and the lesson's later answer must be dropped.
    runtime::spawn(finished(rush->pickLesson(2), lessonDone));
    runtime::spawn(finished(rush->clearLesson(), levelDone));
    ASSERT_TRUE(runtime.runUntil([&] { return lessonDone && levelDone; }));
    EXPECT_EQ(rush->lessonNo(), std::nullopt);
    EXPECT_EQ(rush->phase(), VocabRush::Phase::playing);
    EXPECT_GT(rush->items().size(), 10u) << "the level's words, not lesson 2's";
    EXPECT_EQ(searches().size(), 1u);
}

TEST_F(GameLoads, ALoadLandingAfterTheScreenWentAwayStartsNothing) {
    serve();
    openBattle();
    openRush();
    bool battleDone = false, rushDone = false;
    runtime::spawn(finished(battle->load(), battleDone));
    runtime::spawn(finished(rush->load(), rushDone));
    // Both loads are running and waiting on the server before the screens go away.
    runtime.runUntilIdle();  // both loads have started and wait on the server
    battle->disappear();
    rush->disappear();
    ASSERT_TRUE(runtime.runUntil([&] { return battleDone && rushDone; }));
    // A load that finishes after `disappear` leaves both games loading: no round is dealt, no
    // clock runs and nothing is spoken.
    EXPECT_EQ(battle->phase(), ConjugationBattle::Phase::loading);
    EXPECT_FALSE(battle->round());
    EXPECT_FALSE(battle->isTicking());
    EXPECT_EQ(rush->phase(), VocabRush::Phase::loading);
    EXPECT_FALSE(rush->isTicking());
    EXPECT_TRUE(voice.said().empty());
}
