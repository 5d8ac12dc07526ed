/*
 * Tests the conjugation battle, first building verbs from dictionary words through the conjugator,
 * then its round rules. Verbs are built by hand or by the real conjugator, and a seeded random
 * makes dealing repeatable. `TestRuntime` advances virtual time, so each 100 ms tick, each
 * one-second pause and each timeout is driven by `runtime.advance`. A battle is created with
 * `open()`, which makes it appear. `start()` is called next; `resolve()` and the clock then judge
 * rounds, and these move the scores, hit points, haptics counts, speech and stored best that the
 * tests read.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>

#include "GameTestSupport.h"
#include "TestRuntime.h"
#include "games/ConjugationBattle.h"
#include "system/DefaultsStore.h"

using namespace velmarin;
using namespace std::chrono_literals;
using Phase = ConjugationBattle::Phase;
using Verb = ConjugationBattle::Verb;
using Word = ConjugationBattle::Word;

namespace {

// Builds a verb with no conjugator: every given form uses the same text in both its text fields,
// and every hand verb has the meaning "ăn".
Verb handVerb(std::string expression, std::string reading, std::vector<std::pair<std::string, std::string>> forms,
              std::string group = "ichidan") {
    Verb verb{std::move(expression), std::move(reading), "ăn", std::move(group), {}};
    for (auto& [name, text] : forms) verb.forms.emplace(name, NativeCore::ConjugatedForm{name, text, text});
    return verb;
}

class BattleRules : public ::testing::Test {
protected:
    // Passes no model, so only `start` with ready verbs can be used. The fixed default seed keeps
    // the form and option order the same on every run, and `appear` must come before `start`.
    void open(GameRandom random = GameRandom::seeded(44)) {
        battle = std::make_shared<ConjugationBattle>(ConjugationBattle::Services{nullptr, store, voice.tts.get(), std::move(random)});
        battle->appear();
    }
    // The real conjugator's verbs of a few N5 words.
    static std::vector<Verb> realVerbs() {
        // Runs the linked conjugator, so these tests also depend on its output for these four
        // words.
        return ConjugationBattle::buildVerbs({{"食べる", "たべる", "ăn", std::vector<std::string>{"v1", "vt"}},
                                              {"書く", "かく", "viết", std::vector<std::string>{"v5k", "vt"}},
                                              {"行く", "いく", "đi", std::vector<std::string>{"v5k-s", "vi"}},
                                              {"来る", "くる", "đến", std::vector<std::string>{"vk", "vi"}}});
    }
    // Returns the first option that differs from the answer. It records a failure and returns an
    // empty string if all options equal it.
    std::string wrongOption() const {
        for (const auto& option : battle->round()->options)
            if (option != battle->round()->answer) return option;
        ADD_FAILURE() << "no wrong option";
        return {};
    }
    void answerRight() { battle->resolve(battle->round()->answer); }

    velmarin::testing::TestRuntime runtime;
    velmarin::testing::RecordedVoice voice;
    std::shared_ptr<platform::DefaultsStore> store = platform::DefaultsStore::inMemory();
    std::shared_ptr<ConjugationBattle> battle;
};

}  // namespace

// Only words with a verb tag are kept. 先生 has only "n", 飲む has no tags, 走る has only transitivity
// tags, and the empty entry has nothing to conjugate, so all four are dropped. 勉強 keeps its "vs"
// although "n" comes first, and a repeated word gives a second verb.
TEST(ConjugationBattleVerbs, OnlyTaggedVerbsThroughTheConjugatorWithAllTheirTags) {
    const std::vector<Word> words = {
        {"食べる", "たべる", "ăn", std::vector<std::string>{"v1", "vt"}},
        {"先生", "せんせい", "giáo viên", std::vector<std::string>{"n"}},        // no verb tag
        {"飲む", "のむ", "uống", std::nullopt},                                   // no tags at all
        {"勉強", "べんきょう", "học", std::vector<std::string>{"n", "vs"}},      // "vs" after "n": sent with both
        {"", "", "rỗng", std::vector<std::string>{"v1"}},                        // nothing to conjugate
        {"走る", "はしる", "chạy", std::vector<std::string>{"vt", "vi"}},         // only transitivity tags
        {"食べる", "たべる", "ăn", std::vector<std::string>{"v1"}},               // listed twice: two verbs
    };
    const auto verbs = ConjugationBattle::buildVerbs(words);
    std::vector<std::string> built;
    for (const Verb& verb : verbs) built.push_back(verb.expression + "/" + verb.group);
    EXPECT_EQ(built, (std::vector<std::string>{"食べる/ichidan", "勉強/suru", "食べる/ichidan"}));
    ASSERT_FALSE(verbs.empty());
    EXPECT_EQ(verbs[0].forms.at("te").expression, "食べて");
    EXPECT_EQ(verbs[0].forms.at("potential").expression, "食べられる");
    EXPECT_EQ(verbs[0].forms.size(), 15u) << "every form is kept, the ten asked and the distractor-only ones";
    EXPECT_EQ(verbs[1].forms.at("te").expression, "勉強して");
    EXPECT_EQ(verbs[0].meaning, "ăn");
}

TEST(ConjugationBattleVerbs, AFailingConjugatorPassesTheWordOver) {
    // Swaps the conjugator's entry point, only while the scope lives, for one that returns null.
    // The word is then skipped, not turned into a verb with no forms.
    NativeCore::EntryPoints failing = NativeCore::EntryPoints::linked();
    failing.conjugate = [](const char*, const char*, const char*) -> char* { return nullptr; };
    NativeCore::TestingScope scope(failing);
    EXPECT_TRUE(ConjugationBattle::buildVerbs({{"食べる", "たべる", "ăn", std::vector<std::string>{"v1"}}}).empty());
}

TEST(ConjugationBattleVerbs, GroupLabelsAndTheFormsTable) {
    const std::pair<const char*, const char*> labels[] = {
        {"ichidan", "Động từ nhóm 2 (ichidan)"}, {"godan", "Động từ nhóm 1 (godan)"}, {"suru", "する (nhóm 3)"},
        {"kuru", "来る (nhóm 3)"}, {"aru", "ある (đặc biệt)"}, {"iku", "行く (ngoại lệ)"}, {"zuru", "zuru"}, {"", ""},
    };
    // Unknown codes such as "zuru", and the empty code, come back unchanged as their own label.
    for (auto [code, label] : labels) EXPECT_EQ(ConjugationBattle::groupLabel(code), label);

    std::vector<std::string> keys;
    // The forms table has exactly the ten asked forms in this order. Each hint is also checked for
    // the characters it must not hold.
    for (const auto& row : ConjugationBattle::battleForms) {
        keys.push_back(row.key);
        const std::string hint = row.hint;
        EXPECT_EQ(hint.find("〜"), std::string::npos) << "the hints' tilde is ASCII: " << hint;
        EXPECT_EQ(hint.find("..."), std::string::npos) << "the ellipsis is one character: " << hint;
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"te", "ta", "nai", "nakatta", "potential", "volitional", "passive",
                                              "causative", "ba", "tara"}));
    EXPECT_STREQ(ConjugationBattle::battleForms[8].hint, "Nếu… thì… (~えば / ~れば)");
}

// When the verb's other forms cannot fill four options, the pool is topped up with the stem (the
// expression minus its last character) plus the endings ない, った and れる. For 食べる the stem is 食べ,
// which gives 食べない, 食べった and 食べれる.
TEST_F(BattleRules, DistractorTopUpFromTheStem) {
    struct Case {
        const char* why;
        Verb verb;
        std::set<std::string> options;
    };
    // In the second case the stem of "x" is empty, so stem + て gives "て", which differs from the
    // answer "xて" and stays a candidate.
    const Case cases[] = {
        {"ichidan te form: stem + て is the answer and leaves the pool",
         handVerb("食べる", "たべる", {{"te", "食べて"}}), {"食べて", "食べない", "食べった", "食べれる"}},
        {"a one-character verb has the empty stem: the bare endings",
         handVerb("x", "", {{"te", "xて"}}), {"xて", "て", "ない", "った", "れる"}},
        {"distractor-only forms fill the pool first",
         handVerb("食べる", "たべる", {{"te", "食べて"}, {"masu", "食べます"}, {"masen", "食べません"}}),
         {"食べて", "食べます", "食べません", "食べない", "食べった", "食べれる"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        open();
        battle->start({c.verb});
        ASSERT_EQ(battle->phase(), Phase::fighting);
        const auto& round = *battle->round();
        EXPECT_EQ(round.formKey, "te");
        EXPECT_EQ(round.answer, c.verb.forms.at("te").expression);
        ASSERT_EQ(round.options.size(), 4u);
        // The set check rules out duplicate texts, and the count check makes sure the answer
        // appears exactly once.
        const std::set<std::string> offered(round.options.begin(), round.options.end());
        EXPECT_EQ(offered.size(), 4u) << "four different texts";
        EXPECT_EQ(std::count(round.options.begin(), round.options.end(), round.answer), 1);
        for (const auto& option : round.options) EXPECT_TRUE(c.options.contains(option)) << option;
    }
}

TEST_F(BattleRules, AFullPoolGetsNoTopUpAndOnlyTheVerbsOwnFormsAreAsked) {
    open();
    // ある has eleven forms, but only seven of them are in the asked-forms table. The other ten
    // texts alone are enough to fill three wrong options.
    Verb aru = handVerb("ある", "ある", {{"masu", "あります"}, {"masen", "ありません"}, {"mashita", "ありました"},
                                       {"masendeshita", "ありませんでした"}, {"te", "あって"}, {"ta", "あった"},
                                       {"tara", "あったら"}, {"nakatta", "なかった"}, {"ba", "あれば"},
                                       {"volitional", "あろう"}, {"nai", "ない"}}, "aru");
    // Sixty rounds with the seeded random cover the asked forms many times over, so a form that is
    // not in the verb would very likely show up.
    for (int round = 0; round < 60; ++round) {
        battle->start({aru});
        EXPECT_TRUE(std::set<std::string>({"te", "ta", "nai", "nakatta", "volitional", "ba", "tara"}).contains(battle->round()->formKey))
            << battle->round()->formKey << " is not a form of ある";
        for (const auto& option : battle->round()->options) {
            const bool own = std::any_of(aru.forms.begin(), aru.forms.end(), [&](const auto& f) { return f.second.expression == option; });
            EXPECT_TRUE(own) << option << ": eleven forms leave no room for a made-up text";
        }
    }
}

TEST_F(BattleRules, FourRightAnswersWinAfterThePause) {
    open();
    battle->start(realVerbs());
    // Boss damage is 25, 25, 38, and then the last 12 hp. Score gains grow by 20 with each combo
    // step: 120, +140 = 260, +160 = 420, +180 = 600.
    const int bossAfter[] = {75, 50, 12, 0};
    const std::int64_t scoreAfter[] = {120, 260, 420, 600};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(battle->phase(), Phase::fighting);
        ASSERT_FALSE(battle->picked());
        answerRight();
        EXPECT_EQ(battle->bossHp(), bossAfter[i]);
        EXPECT_EQ(battle->score(), scoreAfter[i]);
        EXPECT_EQ(battle->combo(), i + 1);
        EXPECT_EQ(battle->haptics().medium, i + 1);
        // The store starts empty, so each new score passes the best and is written at once, not
        // only when the game ends.
        EXPECT_EQ(store->integer(ConjugationBattle::kBestKey), scoreAfter[i]) << "written as it passes";
        // The pause after a judged round is one second. At 999 ms the round is still shown, and
        // the final 1 ms deals the next round or ends the game.
        runtime.advance(999ms);
        EXPECT_TRUE(battle->picked().has_value()) << "the judged round stays for the pause";
        runtime.advance(1ms);
    }
    EXPECT_EQ(battle->phase(), Phase::over);
    EXPECT_TRUE(battle->victory());
    EXPECT_EQ(battle->playerHp(), 100);
    EXPECT_EQ(battle->haptics().heavy, 0);
    EXPECT_FALSE(battle->isTicking());
}

// Each miss costs the player 20 hp, so five misses take 100 down to 0 and end the battle.
TEST_F(BattleRules, FiveMissesLoseAndAMissResetsTheCombo) {
    open();
    battle->start(realVerbs());
    answerRight();
    runtime.advance(1s);
    answerRight();
    EXPECT_EQ(battle->combo(), 2);
    runtime.advance(1s);
    const int hpAfter[] = {80, 60, 40, 20, 0};
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(battle->phase(), Phase::fighting);
        battle->resolve(wrongOption());
        EXPECT_EQ(battle->combo(), 0);
        EXPECT_EQ(battle->playerHp(), hpAfter[i]);
        EXPECT_EQ(battle->haptics().heavy, i + 1);
        // The combo is reset here by the miss, so this hit counts as combo 1 again: 25 damage and
        // 120 points. That gives 120 + 140 + 120 = 380, the final score.
        if (i == 0) {
            runtime.advance(1s);
            answerRight();
            EXPECT_EQ(battle->bossHp(), 25) << "after a miss the combo starts again at 25 damage";
            EXPECT_EQ(battle->score(), 120 + 140 + 120);
            runtime.advance(1s);
            continue;
        }
        runtime.advance(1s);
    }
    EXPECT_EQ(battle->phase(), Phase::over);
    EXPECT_FALSE(battle->victory());
    EXPECT_EQ(battle->score(), 380);
}

// A tick is 100 ms and a round allows 70 ticks (7 s). A timeout is judged as a pick of the empty
// string: it costs 20 hp like a miss and is spoken too.
TEST_F(BattleRules, ARoundLeftAloneTimesOutOnTheSeventiethTick) {
    open();
    battle->start({handVerb("食べる", "たべる", {{"te", "食べて"}})});
    runtime.advance(6900ms);
    EXPECT_FALSE(battle->picked()) << "69 ticks leave the round open";
    EXPECT_GT(battle->timeLeft(), 0);
    EXPECT_TRUE(voice.said().empty());
    runtime.advance(100ms);
    EXPECT_EQ(battle->picked(), std::optional<std::string>(""));
    EXPECT_LE(battle->timeLeft(), 0);
    EXPECT_EQ(battle->playerHp(), 80);
    EXPECT_EQ(battle->haptics().heavy, 1);
    EXPECT_EQ(voice.said(), std::vector<std::string>{"たべる"}) << "the dictionary form's reading, not the answer";
    // The verb is spoken more slowly than usual, at 0.85 times the platform's default speech rate.
    EXPECT_FLOAT_EQ(voice.synthesizer->spoken()[0].rate, 0.85f * platform::speech::kDefaultSpeechRate);
    EXPECT_FALSE(battle->isTicking());

    // A verb without a reading is spoken as written.
    battle->start({handVerb("する", "", {{"te", "して"}})});
    // A right answer is spoken as well. With an empty reading, the expression is spoken instead.
    battle->resolve("して");
    EXPECT_EQ(voice.said().back(), "する");
}

TEST_F(BattleRules, TheLessonPickerSheetHoldsTheRoundsClock) {
    open();
    battle->start(realVerbs());
    // 35 ticks take the clock from 100 to 50, at 100/70 per tick. The sheet stops it there however
    // long it stays open, and 35 more ticks after it closes run it out.
    runtime.advance(3500ms);
    battle->setShowLessonPicker(true);
    runtime.advance(60s);
    EXPECT_FALSE(battle->picked()) << "no round runs out while the learner chooses a lesson";
    EXPECT_EQ(battle->playerHp(), 100);
    EXPECT_NEAR(battle->timeLeft(), 50, 1e-9);
    battle->setShowLessonPicker(false);
    runtime.advance(3500ms);
    EXPECT_EQ(battle->picked(), std::optional<std::string>(""));
    EXPECT_EQ(battle->playerHp(), 80);
}

TEST_F(BattleRules, TapsAndLateTicksDuringThePauseChangeNothing) {
    open();
    battle->start(realVerbs());
    const std::string wrong = wrongOption();
    // The first judgment wins. A second tap, even on the right answer, and extra ticks change
    // nothing until the pause ends. timeLeft stays at 100 because no tick ran before the pick.
    battle->resolve(wrong);
    battle->resolve(battle->round()->answer);
    battle->tick();
    battle->tick();
    EXPECT_EQ(battle->picked(), wrong);
    EXPECT_EQ(battle->playerHp(), 80);
    EXPECT_EQ(battle->bossHp(), 100);
    EXPECT_EQ(battle->score(), 0);
    EXPECT_DOUBLE_EQ(battle->timeLeft(), 100);
    EXPECT_EQ(voice.said().size(), 1u);
    EXPECT_EQ(battle->haptics().heavy + battle->haptics().medium, 1);
}

TEST_F(BattleRules, TheBestIsWrittenOnlyWhenPassed) {
    // The best is read from the store when the battle appears. Lowering the stored value
    // afterwards shows that writes compare against the battle's own 260, not the store.
    store->setInteger(ConjugationBattle::kBestKey, 260);
    open();
    EXPECT_EQ(battle->best(), 260);
    battle->start(realVerbs());
    store->setInteger(ConjugationBattle::kBestKey, 259);  // marks the store: a write would show
    answerRight();
    runtime.advance(1s);
    answerRight();  // 260: equal, not passed
    EXPECT_EQ(store->integer(ConjugationBattle::kBestKey), 259);
    runtime.advance(1s);
    answerRight();  // 420
    EXPECT_EQ(store->integer(ConjugationBattle::kBestKey), 420);
    EXPECT_EQ(battle->best(), 420);
}

TEST_F(BattleRules, LeavingMidPauseDealsSpeaksAndTimesNothing) {
    open();
    battle->start(realVerbs());
    const std::string verb = battle->round()->verb.expression;
    const std::size_t dealt = battle->verbIndex();
    battle->resolve(wrongOption());
    ASSERT_TRUE(battle->isPausing());
    const std::size_t said = voice.said().size();
    const int stops = voice.synthesizer->stopCount();
    // Disappearing stops speech and cancels the pending end of the pause. After 30 s the same
    // round is shown, the deal count is the same, and the clock is not running.
    battle->disappear();
    EXPECT_GT(voice.synthesizer->stopCount(), stops) << "speech stops with the screen";
    runtime.advance(30s);
    EXPECT_EQ(battle->verbIndex(), dealt) << "no round dealt after the screen went away";
    EXPECT_EQ(battle->round()->verb.expression, verb);
    EXPECT_FALSE(battle->isTicking());
    EXPECT_EQ(voice.said().size(), said);
    EXPECT_EQ(battle->playerHp(), 80);
}

TEST_F(BattleRules, AReplayMidPauseIsNotAdvancedByTheOldPause) {
    open();
    battle->start(realVerbs());
    // The old pause would end 1000 ms after this miss. The restart at 500 ms plus 600 ms more
    // passes that moment, so its late timer must not deal over the new round.
    battle->resolve(wrongOption());
    runtime.advance(500ms);
    battle->start(realVerbs());  // what a load ends with
    const std::size_t dealt = battle->verbIndex();
    runtime.advance(600ms);
    EXPECT_EQ(battle->verbIndex(), dealt);
    EXPECT_FALSE(battle->picked()) << "the new first round is still open";
    EXPECT_EQ(battle->playerHp(), 100);
    EXPECT_TRUE(battle->isTicking());
}

TEST_F(BattleRules, NoVerbsOrNoAskableFormEndsTheBattle) {
    open();
    // An empty deck ends the battle at once: it deals no round and counts as a loss.
    battle->start({});
    EXPECT_EQ(battle->phase(), Phase::over);
    EXPECT_FALSE(battle->round());
    EXPECT_FALSE(battle->victory());

    // Only distractor-only forms: there is nothing to ask, and dealing must not go round for ever.
    battle->start({handVerb("ある", "ある", {{"masu", "あります"}}), handVerb("いる", "いる", {{"masen", "いません"}})});
    EXPECT_EQ(battle->phase(), Phase::over);
    EXPECT_FALSE(battle->isTicking());

    // A verb without forms to ask is passed over for the next one.
    battle->start({handVerb("ある", "ある", {{"masu", "あります"}}), handVerb("食べる", "たべる", {{"te", "食べて"}})});
    ASSERT_EQ(battle->phase(), Phase::fighting);
    EXPECT_EQ(battle->round()->verb.expression, "食べる");
}

TEST_F(BattleRules, ALessonWithOneVerbRepeatsIt) {
    open();
    battle->start({handVerb("食べる", "たべる", {{"te", "食べて"}, {"nai", "食べない"}})});
    // Each round uses the only verb. `start` deals the first round and each of the three pauses
    // deals another, so the deal count is four.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(battle->round()->verb.expression, "食べる");
        answerRight();
        runtime.advance(1s);
    }
    EXPECT_EQ(battle->verbIndex(), 4u);
}
