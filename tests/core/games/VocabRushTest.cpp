/*
 * Checks VocabRush as a whole game: how buildRounds turns entries into items with a trimmed answer
 * and three distractors, how right answers, misses and timeouts change score, combo, lives and
 * phase, and how the pause, the lesson picker, a restart and disappear stop or hold the question
 * clock. Each test opens a fresh game through the fixture, with a seeded GameRandom, an in-memory
 * store and a recorded voice, and calls appear before any start. Time moves only when a test
 * advances the manual runtime, which drives the ticks and the 900 ms pause after each judgement.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>

#include "GameTestSupport.h"
#include "TestRuntime.h"
#include "games/VocabRush.h"
#include "system/CaseMapping.h"
#include "system/DefaultsStore.h"
#include "system/Trimming.h"

using namespace velmarin;
using namespace std::chrono_literals;
using Phase = VocabRush::Phase;
using Entry = VocabRush::Entry;

namespace {

// Gives each meaning a distinct expression and reading built from its index, so only the meanings
// decide the items.
std::vector<Entry> entriesOf(std::vector<std::string> meanings) {
    std::vector<Entry> entries;
    for (std::size_t i = 0; i < meanings.size(); ++i)
        entries.push_back({"語" + std::to_string(i), "ご" + std::to_string(i), meanings[i]});
    return entries;
}

// A multiset ignores the order of the distractors but keeps duplicates, which the a, a, b, c case
// needs.
std::multiset<std::string> sorted(const std::vector<std::string>& texts) { return {texts.begin(), texts.end()}; }

class RushRules : public ::testing::Test {
protected:
    // Replaces the game each call, so the state and timers of an earlier game belong to the
    // dropped one; seed 44 unless a test passes another random.
    void open(GameRandom random = GameRandom::seeded(44)) {
        rush = std::make_shared<VocabRush>(VocabRush::Services{nullptr, store, voice.tts.get(), std::move(random)});
        rush->appear();
    }
    // count distinct meanings "nghĩa i"; with four or more distinct meanings each one becomes an
    // item, as ItemTables shows.
    std::vector<RushItem> items(std::size_t count) {
        std::vector<std::string> meanings;
        for (std::size_t i = 0; i < count; ++i) meanings.push_back("nghĩa " + std::to_string(i));
        return rush->buildRounds(entriesOf(meanings));
    }
    // Returns the first option that differs from the current answer, and fails the test if there
    // is none.
    std::string wrongOption() const {
        for (const auto& option : rush->options())
            if (option != rush->current()->answer) return option;
        ADD_FAILURE() << "no wrong option";
        return {};
    }
    void answerRight() { rush->resolve(rush->current()->answer); }

    velmarin::testing::TestRuntime runtime;
    velmarin::testing::RecordedVoice voice;
    std::shared_ptr<platform::DefaultsStore> store = platform::DefaultsStore::inMemory();
    std::shared_ptr<VocabRush> rush;
};

}  // namespace

// "to eat", "To eat" and "to eat " are equal after lowercasing and trimming, so they give one
// item; with drink, see and go that makes four, on each of 40 seeds.
TEST_F(RushRules, MeaningsThatDifferInCaseOrBlanksGiveOneItem) {
    const auto entries = entriesOf({"to eat", "To eat", "to eat ", "to drink", "to see", "to go"});
    for (std::uint64_t seed = 0; seed < 40; ++seed) {
        SCOPED_TRACE(seed);
        open(GameRandom::seeded(seed));
        const auto built = rush->buildRounds(entries);
        int eating = 0;
        for (const RushItem& item : built) {
            if (platform::lowercased(item.answer) == "to eat") ++eating;
            EXPECT_EQ(item.answer, std::string(platform::trimSpacesAndTabs(item.answer))) << "answers are trimmed";
            ASSERT_EQ(item.distractors.size(), 3u);
            for (const auto& wrong : item.distractors)
                EXPECT_NE(std::string(platform::trimSpacesAndTabs(wrong)), item.answer) << "never the answer itself";
        }
        EXPECT_EQ(eating, 1);
        EXPECT_EQ(built.size(), 4u);
    }
    // "To eat" is another text than "to eat": the item "to eat" may offer it as a wrong option.
    bool offered = false;
    // The distractor check is an exact text comparison, so some seed within 200 lets "To eat" be
    // offered against the answer "to eat".
    for (std::uint64_t seed = 0; seed < 200 && !offered; ++seed) {
        open(GameRandom::seeded(seed));
        for (const RushItem& item : rush->buildRounds(entries))
            if (item.answer == "to eat") offered |= std::count(item.distractors.begin(), item.distractors.end(), "To eat") > 0;
    }
    EXPECT_TRUE(offered);
}

// Cases show the rules: fewer than four meanings give no items, a meaning that appears twice gives
// no item but both copies stay in the pool, blank or empty meanings are only offered, as written,
// and the answer is trimmed of blanks, a no-break space included, while its offered text keeps
// them.
TEST_F(RushRules, ItemTables) {
    struct Case {
        const char* why;
        std::vector<std::string> meanings;
        std::vector<std::pair<std::string, std::multiset<std::string>>> items;  // answer, distractors
    };
    const Case cases[] = {
        {"four meanings: four items, each with the other three",
         {"a", "b", "c", "d"},
         {{"a", {"b", "c", "d"}}, {"b", {"a", "c", "d"}}, {"c", {"a", "b", "d"}}, {"d", {"a", "b", "c"}}}},
        {"three meanings: none", {"a", "b", "c"}, {}},
        {"a, a, b, c: no item for a, and b and c offer a twice",
         {"a", "a", "b", "c"},
         {{"b", {"a", "a", "c"}}, {"c", {"a", "a", "b"}}}},
        {"blank meanings are never items but can be offered, as written",
         {"x", " \t", "y", "z"},
         {{"x", {" \t", "y", "z"}}, {"y", {" \t", "x", "z"}}, {"z", {" \t", "x", "y"}}}},
        {"an empty meaning likewise", {"", "x", "y", "z"}, {{"x", {"", "y", "z"}}, {"y", {"", "x", "z"}}, {"z", {"", "x", "y"}}}},
        {"a key taken before the test: X is dropped (two candidates) and still blocks x",
         {"b", "X", "X", "x"},
         {{"b", {"X", "X", "x"}}}},
        {"surrounding blanks go from the answer", {"\u00A0ăn\t", "uống", "xem", "đi"},
         {{"ăn", {"uống", "xem", "đi"}}, {"uống", {"\u00A0ăn\t", "xem", "đi"}}, {"xem", {"\u00A0ăn\t", "uống", "đi"}},
          {"đi", {"\u00A0ăn\t", "uống", "xem"}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Zero draws: the pool is walked from the second entry round to the first, and the candidates
        // likewise, so the drawn distractors are known.
        open(velmarin::testing::zeroDraws());
        const auto built = rush->buildRounds(entriesOf(c.meanings));
        // Keyed by answer, so the shuffled order of the items does not matter.
        std::map<std::string, std::multiset<std::string>> got;
        for (const RushItem& item : built) got[item.answer] = sorted(item.distractors);
        std::map<std::string, std::multiset<std::string>> want(c.items.begin(), c.items.end());
        EXPECT_EQ(got, want);
    }
}

TEST_F(RushRules, RightAnswersScoreWithTheComboAndAMissCostsALife) {
    open();
    rush->start(items(8));
    // Each right answer in a row is worth 20 more than the one before: 120, then 140 (260), then
    // 160 (420).
    const std::int64_t scores[] = {120, 260, 420};
    for (std::int64_t expected : scores) {
        answerRight();
        EXPECT_EQ(rush->score(), expected);
        EXPECT_EQ(store->integer(VocabRush::kBestKey), expected) << "the best is written during play";
        // 900 ms is the pause after a judgement; it moves play to the next item.
        runtime.advance(900ms);
    }
    EXPECT_EQ(rush->combo(), 3);
    // The miss resets the combo, takes a life from 3 to 2 and gives the one heavy haptic beside
    // three medium ones.
    rush->resolve(wrongOption());
    EXPECT_EQ(rush->combo(), 0);
    EXPECT_EQ(rush->lives(), 2);
    EXPECT_EQ(rush->haptics().heavy, 1);
    EXPECT_EQ(rush->haptics().medium, 3);
    runtime.advance(900ms);
    answerRight();
    // 420 + 120 = 540, on the fifth item, index 4.
    EXPECT_EQ(rush->score(), 540) << "the run starts again at 120";
    EXPECT_EQ(rush->index(), 4u);
}

// The bar falls 2.5 per 100 ms tick, so 100 lasts forty ticks: after 39 (3900 ms) nothing is
// picked, the fortieth leaves 0 and is judged a timeout.
TEST_F(RushRules, AQuestionLeftAloneEndsAfterFortyTicks) {
    open();
    rush->start(items(5));
    answerRight();
    runtime.advance(900ms);
    const std::string reading = rush->current()->reading;
    runtime.advance(3900ms);
    EXPECT_FALSE(rush->picked());
    runtime.advance(100ms);
    EXPECT_EQ(rush->picked(), std::optional<std::string>(""));
    EXPECT_DOUBLE_EQ(rush->timeLeft(), 0);
    EXPECT_EQ(rush->lives(), 2);
    EXPECT_EQ(rush->combo(), 0);
    EXPECT_EQ(rush->haptics().heavy, 1);
    // A timeout costs a life, resets the combo, gives a heavy haptic and speaks the question's
    // reading.
    EXPECT_EQ(voice.said().back(), reading);
    EXPECT_FALSE(rush->isTicking());
}

TEST_F(RushRules, TheGameEndsAfterTheThirdMissOrTheLastItem) {
    open();
    rush->start(items(6));
    for (int miss = 0; miss < 3; ++miss) {
        ASSERT_EQ(rush->phase(), Phase::playing);
        rush->resolve(wrongOption());
        // The phase changes only when the full 900 ms pause ends, one millisecond later.
        runtime.advance(899ms);
        EXPECT_EQ(rush->phase(), Phase::playing) << "the judged question stays for the pause";
        runtime.advance(1ms);
    }
    EXPECT_EQ(rush->phase(), Phase::gameOver);
    EXPECT_EQ(rush->lives(), 0);
    // Judging after game over does not take the lives below 0.
    rush->resolve(std::nullopt);
    EXPECT_EQ(rush->lives(), 0) << "never below 0";

    // A new start brings back three lives; after the last of four items the game is over with the
    // index left on that item, 3.
    rush->start(items(4));
    for (int i = 0; i < 4; ++i) {
        answerRight();
        runtime.advance(900ms);
    }
    EXPECT_EQ(rush->phase(), Phase::gameOver);
    EXPECT_EQ(rush->lives(), 3);
    EXPECT_EQ(rush->index(), 3u);

    rush->start({});
    EXPECT_EQ(rush->phase(), Phase::gameOver) << "no items: over at once";
}

TEST_F(RushRules, TapsAndLateTicksDuringThePauseChangeNothing) {
    open();
    rush->start(items(5));
    // The wrong tap and the manual tick come during the pause after the right answer, so lives,
    // score, bar and speech stay as the first judgement left them.
    answerRight();
    rush->resolve(wrongOption());
    rush->tick();
    EXPECT_EQ(rush->lives(), 3);
    EXPECT_EQ(rush->score(), 120);
    EXPECT_DOUBLE_EQ(rush->timeLeft(), 100);
    EXPECT_EQ(voice.said().size(), 1u);
}

TEST_F(RushRules, TheLessonPickerSheetHoldsTheQuestionsClock) {
    open();
    rush->start(items(5));
    // Twenty ticks take the bar from 100 to 50.
    runtime.advance(2s);
    rush->setShowLessonPicker(true);
    runtime.advance(60s);
    EXPECT_EQ(rush->phase(), Phase::playing) << "no round runs out while the learner chooses a lesson";
    EXPECT_EQ(rush->lives(), 3);
    EXPECT_EQ(rush->index(), 0u);
    EXPECT_DOUBLE_EQ(rush->timeLeft(), 50);
    rush->setShowLessonPicker(false);  // closed without a pick: the question goes on
    // Twenty more ticks empty the bar, so the question times out and costs a life.
    runtime.advance(2s);
    EXPECT_EQ(rush->lives(), 2);
    EXPECT_EQ(rush->picked(), std::optional<std::string>(""));
}

TEST_F(RushRules, AStalePauseNeverMovesANewGameOrAGoneScreen) {
    open();
    rush->start(items(5));
    rush->resolve(wrongOption());
    runtime.advance(400ms);
    // The first game's pause would end 500 ms after this start; the new game must ignore it.
    rush->start(items(5));  // a replay, or a load landing, during the pause
    runtime.advance(600ms);
    EXPECT_EQ(rush->index(), 0u) << "question 1 is not skipped";
    EXPECT_FALSE(rush->picked());
    EXPECT_EQ(rush->lives(), 3);

    rush->resolve(wrongOption());
    // Taken after the miss, which speaks, so the check covers only what happens after disappear.
    const auto said = voice.said().size();
    // After disappear the pending pause does not move the index, the clock stays stopped and
    // nothing more is said.
    rush->disappear();
    runtime.advance(30s);
    EXPECT_EQ(rush->index(), 0u);
    EXPECT_FALSE(rush->isTicking());
    EXPECT_EQ(voice.said().size(), said);
}
