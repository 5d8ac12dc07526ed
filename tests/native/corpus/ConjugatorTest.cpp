/*
 * Checks conjugate_verb, which takes a dictionary expression, its kana reading and part-of-speech
 * tags and returns an optional result holding the chosen verb group and an ordered list of named
 * forms, each with an expression and a reading. The helpers in the anonymous namespace search that
 * list by name, so a test can ask for one form or compare the whole sequence of names. Each
 * table-driven test runs its rows under SCOPED_TRACE, so a failure names the verb and form.
 * Together the tests cover the forms of each group, the fixed order of names, irregular
 * imperatives and how tags and the shape of the words pick a group or reject the input.
 */
#include <gtest/gtest.h>

#include "corpus/Conjugator.h"

using namespace velmarin::native;

namespace {

using Tags = std::vector<std::string>;

// Linear search that returns the first form with that name, or null. The pointer points into
// result.forms, so it is valid only while that result lives.
const ConjugatedForm* formOf(const ConjugationResult& result, const std::string& name) {
    for (const auto& form : result.forms) {
        if (form.name == name) return &form;
    }
    return nullptr;
}

std::string expressionOf(const ConjugationResult& result, const std::string& name) {
    const auto* form = formOf(result, name);
    return form ? form->expression : "<none>";
}

std::string readingOf(const ConjugationResult& result, const std::string& name) {
    const auto* form = formOf(result, name);
    return form ? form->reading : "<none>";
}

// Keeps the order the conjugator produced, so comparing this vector against a list checks both the
// names and their order.
std::vector<std::string> namesOf(const ConjugationResult& result) {
    std::vector<std::string> names;
    for (const auto& form : result.forms) names.push_back(form.name);
    return names;
}

// The exact sequence expected from every group except aru. It is compared with EXPECT_EQ on whole
// vectors, so inserting or reordering a form in the conjugator breaks the test.
const std::vector<std::string> kFifteen = {"masu", "masen",      "mashita", "masendeshita", "te",
                                           "ta",   "tara",       "nai",     "nakatta",      "potential",
                                           "volitional", "passive", "causative", "ba",       "imperative"};

}  // namespace

TEST(Conjugator, FormsAcrossGroups) {
    struct Case {
        const char *expression, *reading;
        Tags tags;
        const char *group, *form, *expected, *expectedReading;
    };
    // The rows also pin several input rules. An empty reading makes the reading follow the
    // expression, as in 書きます for both. A reading that does not match, such as なんでも for くる, is
    // replaced by the expression's own kana. Leading and trailing spaces, including U+3000, are
    // trimmed. 来る with a v5k tag or with no tags is still kuru. 行く read ゆく keeps group iku, yet
    // its reading comes out as ゆった.
    const Case cases[] = {
        {"書く", "かく", {"v5k"}, "godan", "masu", "書きます", "かきます"},
        {"書く", "かく", {"v5k"}, "godan", "te", "書いて", "かいて"},
        {"書く", "かく", {"v5k"}, "godan", "tara", "書いたら", "かいたら"},
        {"書く", "かく", {"v5k"}, "godan", "nai", "書かない", "かかない"},
        {"書く", "かく", {"v5k"}, "godan", "potential", "書ける", "かける"},
        {"書く", "かく", {"v5k"}, "godan", "volitional", "書こう", "かこう"},
        {"書く", "かく", {"v5k"}, "godan", "passive", "書かれる", "かかれる"},
        {"書く", "かく", {"v5k"}, "godan", "causative", "書かせる", "かかせる"},
        {"書く", "かく", {"v5k"}, "godan", "ba", "書けば", "かけば"},
        {"書く", "かく", {"v5k"}, "godan", "imperative", "書け", "かけ"},
        {"泳ぐ", "およぐ", {"v5g"}, "godan", "te", "泳いで", "およいで"},
        {"話す", "はなす", {"v5s"}, "godan", "ta", "話した", "はなした"},
        {"待つ", "まつ", {"v5t"}, "godan", "te", "待って", "まって"},
        {"死ぬ", "しぬ", {"v5n"}, "godan", "ta", "死んだ", "しんだ"},
        {"遊ぶ", "あそぶ", {"v5b"}, "godan", "te", "遊んで", "あそんで"},
        {"読む", "よむ", {"v5m"}, "godan", "nakatta", "読まなかった", "よまなかった"},
        {"帰る", "かえる", {"v5r"}, "godan", "te", "帰って", "かえって"},
        {"買う", "かう", {"v5u"}, "godan", "nai", "買わない", "かわない"},
        {"問う", "とう", {"v5u-s"}, "godan", "te", "問うて", "とうて"},
        {"問う", "とう", {"v5u-s"}, "godan", "tara", "問うたら", "とうたら"},
        {"行く", "いく", {"v5k-s"}, "iku", "te", "行って", "いって"},
        {"行く", "いく", {"v5k-s"}, "iku", "tara", "行ったら", "いったら"},
        {"行く", "いく", {"v5k-s"}, "iku", "masu", "行きます", "いきます"},
        {"行く", "ゆく", {"v5k"}, "iku", "ta", "行った", "ゆった"},
        {"食べる", "たべる", {"v1"}, "ichidan", "masu", "食べます", "たべます"},
        {"食べる", "たべる", {"v1"}, "ichidan", "imperative", "食べろ", "たべろ"},
        {"食べる", "たべる", {"v1"}, "ichidan", "potential", "食べられる", "たべられる"},
        {"勉強する", "べんきょうする", {"vs-i"}, "suru", "masu", "勉強します", "べんきょうします"},
        {"勉強する", "べんきょうする", {"vs-i"}, "suru", "potential", "勉強できる", "べんきょうできる"},
        {"勉強", "べんきょう", {"vs"}, "suru", "masu", "勉強します", "べんきょうします"},
        {"する", "する", {}, "suru", "imperative", "しろ", "しろ"},
        {"来る", "くる", {"vk"}, "kuru", "masu", "来ます", "きます"},
        {"来る", "くる", {}, "kuru", "nai", "来ない", "こない"},
        {"来る", "くる", {"v5k"}, "kuru", "imperative", "来い", "こい"},
        {"来る", "くる", {}, "kuru", "ba", "来れば", "くれば"},
        {"くる", "なんでも", {}, "kuru", "masu", "きます", "きます"},
        {"くる", "", {}, "kuru", "imperative", "こい", "こい"},
        {"持って来る", "もってくる", {"vk"}, "kuru", "te", "持って来て", "もってきて"},
        {"ある", "ある", {"v5r-i"}, "aru", "masu", "あります", "あります"},
        {"有る", "ある", {}, "aru", "masu", "有ります", "あります"},
        {"有る", "ある", {}, "aru", "nakatta", "なかった", "なかった"},
        {"ある", "", {}, "aru", "volitional", "あろう", "あろう"},
        {"書く", "", {"v5k"}, "godan", "masu", "書きます", "書きます"},
        {" 書く\u3000", " かく ", {"v5k"}, "godan", "te", "書いて", "かいて"},
        {"くれる", "くれる", {"v1-s"}, "ichidan", "masu", "くれます", "くれます"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.expression) + " " + c.form);
        auto result = conjugate_verb(c.expression, c.reading, c.tags);
        // ASSERT_TRUE stops the whole test at the first row that gets no result, so later rows in
        // the table are not checked.
        ASSERT_TRUE(result);
        EXPECT_STREQ(group_name(result->group), c.group);
        EXPECT_EQ(expressionOf(*result, c.form), c.expected);
        EXPECT_EQ(readingOf(*result, c.form), c.expectedReading);
    }
}

TEST(Conjugator, EveryGroupButAruAnswersFifteenFormsInOrder) {
    // The tags given here are v5k, v5k-s, v1, vs-s and vk, so the godan, iku, ichidan, suru and
    // kuru groups are each checked once for the full fifteen-name order.
    for (auto [expression, reading, tag] : {std::tuple{"書く", "かく", "v5k"}, {"行く", "いく", "v5k-s"},
                                            {"食べる", "たべる", "v1"}, {"勉強する", "べんきょうする", "vs-s"},
                                            {"来る", "くる", "vk"}}) {
        SCOPED_TRACE(expression);
        auto result = conjugate_verb(expression, reading, {tag});
        ASSERT_TRUE(result);
        EXPECT_EQ(namesOf(*result), kFifteen);
    }
}

TEST(Conjugator, AruHasElevenFormsWithTheBareNegativesLast) {
    auto result = conjugate_verb("ある", "ある", {});
    ASSERT_TRUE(result);
    // Aru has no potential, passive, causative or imperative. Its negatives are the bare ない and
    // なかった rather than being built on a stem.
    EXPECT_EQ(namesOf(*result), (std::vector<std::string>{"masu", "masen", "mashita", "masendeshita", "te", "ta",
                                                          "tara", "nakatta", "ba", "volitional", "nai"}));
    EXPECT_EQ(expressionOf(*result, "te"), "あって");
    EXPECT_EQ(expressionOf(*result, "ba"), "あれば");
    EXPECT_EQ(expressionOf(*result, "nai"), "ない");

    // The group is still chosen from the expression, but with no る at the end of the reading no
    // form can be built. The result is present and empty rather than absent.
    auto noStem = conjugate_verb("有る", "あり", {});  // the reading does not end in る
    ASSERT_TRUE(noStem);
    EXPECT_EQ(noStem->group, VerbGroup::aru);
    EXPECT_TRUE(noStem->forms.empty());
}

// The honorific verbs command with い, and くれる with its bare stem; every other form stays regular.
TEST(Conjugator, IrregularImperativesOfPoliteVerbs) {
    struct Case {
        const char *expression, *reading, *tag, *masu, *te, *imperative, *ba;
    };
    // Only the imperative column departs from the regular pattern: the honorific verbs replace る
    // with い, and くれる and 呉れる drop る entirely. The masu, te and ba columns follow ordinary godan
    // and ichidan rules.
    const Case cases[] = {
        {"いらっしゃる", "いらっしゃる", "v5aru", "いらっしゃいます", "いらっしゃって", "いらっしゃい", "いらっしゃれば"},
        {"下さる", "くださる", "v5aru", "下さいます", "下さって", "下さい", "下されば"},
        {"なさる", "なさる", "v5aru", "なさいます", "なさって", "なさい", "なされば"},
        {"仰る", "おっしゃる", "v5aru", "仰います", "仰って", "仰い", "仰れば"},
        {"くれる", "くれる", "v1-s", "くれます", "くれて", "くれ", "くれれば"},
        {"呉れる", "くれる", "v1-s", "呉れます", "呉れて", "呉れ", "呉れれば"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        auto result = conjugate_verb(c.expression, c.reading, {c.tag});
        ASSERT_TRUE(result);
        EXPECT_EQ(expressionOf(*result, "masu"), c.masu);
        EXPECT_EQ(expressionOf(*result, "te"), c.te);
        EXPECT_EQ(expressionOf(*result, "imperative"), c.imperative);
        EXPECT_EQ(expressionOf(*result, "ba"), c.ba);
    }
}

TEST(Conjugator, GroupDecisionOrder) {
    struct Case {
        const char *expression, *reading;
        Tags tags;
        const char* group;  // nullptr: no result
    };
    // The rows fix the decision order. A vs tag makes the verb suru whichever position it holds,
    // even ahead of v1. Ichidan tags are considered before v5 tags, so 行ける with v1 and v5k-s is
    // ichidan. The 行く expression turns a v5k verb into iku. Tags must match whole words. Adjective
    // and noun tags, an empty tag list and whitespace-only expressions give no result.
    const Case cases[] = {
        {"勉強", "べんきょう", {"vs", "v1"}, "suru"},
        {"食べる", "たべる", {"v1", "vs"}, "suru"},
        {"開ける", "あける", {"v1-s"}, "ichidan"},
        {"書く", "かく", {"v5k", "v5k-s"}, "godan"},  // only the first v5 tag counts
        {"行く", "いく", {"v5k"}, "iku"},
        {"行く", "いく", {"n"}, nullptr},
        {"行く", "いく", {}, nullptr},
        {"食べる", "たべる", {"v1x"}, nullptr},  // whole tags only
        {"食べる", "たべる", {"v"}, nullptr},
        {"高い", "たかい", {"adj-i"}, nullptr},
        {"   ", "かく", {"v5k"}, nullptr},
        {"書", "かく", {"v5k"}, nullptr},       // ends in a kanji
        {"書く", "かこ", {"v5k"}, nullptr},     // the reading lacks the final kana
        {"ば", "ば", {"v5b"}, nullptr},         // nothing left in front of the kana
        {"食べる", "たべ", {"v1"}, nullptr},
        {"行ける", "いける", {"v1", "v5k-s"}, "ichidan"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        auto result = conjugate_verb(c.expression, c.reading, c.tags);
        // A null group marks a row where conjugate_verb must return no result at all.
        if (!c.group) {
            EXPECT_FALSE(result);
        } else {
            ASSERT_TRUE(result);
            EXPECT_STREQ(group_name(result->group), c.group);
        }
    }
}
