/*
 * Checks SpeechScorer::evaluate, which splits target and transcript into morae, compares them
 * place by place, and turns that comparison and an optional input level into five scores, a grade,
 * a voice level and Vietnamese feedback, along with the character-level levenshtein it builds on.
 * Worked takes pin exact numbers; the grade test puts takes just either side of each band edge;
 * the range and Unicode tests only bound the scores. Separators and canonically equivalent
 * spellings are expected to change nothing.
 */
#include "pronunciation/SpeechScorer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace velmarin;

namespace {
using Status = MoraScore::Status;
using Grade = SpeechEvaluationResult::Grade;

// Fields follow the order expectScores checks, so a braced row reads phonetic, mora accuracy,
// rhythm, fluency, overall, grade.
struct Scores { int phonetic, moraAccuracy, rhythm, fluency, overall; Grade grade; };

// One EXPECT per field, so a failing row reports every wrong score rather than stopping at the
// first.
void expectScores(const SpeechEvaluationResult& r, const Scores& s) {
    EXPECT_EQ(r.phoneticScore, s.phonetic);
    EXPECT_EQ(r.moraAccuracyScore, s.moraAccuracy);
    EXPECT_EQ(r.rhythmScore, s.rhythm);
    EXPECT_EQ(r.fluencyScore, s.fluency);
    EXPECT_EQ(r.overallScore, s.overall);
    EXPECT_EQ(r.grade, s.grade);
}

std::string repeated(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}
}  // namespace

TEST(SpeechScorerEvaluate, WorkedTakes) {
    struct Case {
        const char *target, *transcript;
        std::optional<double> level;
        Scores scores;
        std::optional<double> voiceLevel;
    };
    // The voice level is four times the input level capped at 1 and stays empty without one; the
    // grade follows overall, S from 90, A from 80, B from 65, C from 50, D below.
    const Case cases[] = {
        {"きょう", "きょう", 0.3, {100, 100, 100, 100, 100, Grade::s}, 1.0},  // 4 × 0.3 capped at 1
        {"せんせい", "せんせ", 0.1, {75, 73, 72, 74, 74, Grade::b}, 0.4},      // r = 0.91 × 80 = 72.8; rhythm 4 + 67.5 rounds up
        {"せんせい", "", std::nullopt, {0, 40, 10, 11, 13, Grade::d}, std::nullopt},
        {"がっこう", "がこう", std::nullopt, {75, 62, 78, 73, 72, Grade::b}, std::nullopt},
        {"こんにちは", "こんにちわ", 0.25, {80, 93, 100, 89, 88, Grade::a}, 1.0},
        // Kanji carry no kana, so no heard morae, but two characters still count for length.
        {"せんせい", "先生", std::nullopt, {0, 40, 55, 25, 22, Grade::d}, std::nullopt},
        {"きょうと", "ちう", std::nullopt, {25, 50, 55, 39, 38, Grade::d}, std::nullopt},
        {"せんせい", "せんせい", 0.0, {100, 85, 90, 94, 94, Grade::s}, 0.0},   // silence weighs on every part
        {"", "", std::nullopt, {100, 40, 10, 61, 66, Grade::b}, std::nullopt},  // empty target: the floor of 40
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.target) + " / " + c.transcript);
        const SpeechEvaluationResult r = SpeechScorer::evaluate(c.target, c.transcript, c.level);
        expectScores(r, c.scores);
        EXPECT_EQ(r.voiceLevel, c.voiceLevel);
        // targetKana holds the target exactly as passed, even when it is empty.
        EXPECT_EQ(r.targetKana, c.target);
    }
}

TEST(SpeechScorerEvaluate, MoraBreakdownAndTexts) {
    const auto kyou = SpeechScorer::evaluate("きょう", "きょう", 0.3);
    // A MoraScore lists the heard mora, the expected one, accuracy, status and feedback; there is
    // one entry per target mora.
    EXPECT_EQ(kyou.moraBreakdown, (std::vector<MoraScore>{{"きょ", "きょ", 100, Status::perfect, "Chuẩn xác âm [きょ]"},
                                                          {"う", "う", 100, Status::perfect, "Chuẩn xác âm [う]"}}));
    EXPECT_EQ(kyou.feedbackText, "Xuất sắc! Phát âm rõ ràng, đủ phách và đúng trường âm.");
    EXPECT_EQ(kyou.transcript, "きょう");

    const auto sense = SpeechScorer::evaluate("せんせい", "せんせ", 0.1);
    ASSERT_EQ(sense.moraBreakdown.size(), 4u);
    // A target mora with nothing heard at its place repeats the expected mora and scores 20 as an
    // error.
    EXPECT_EQ(sense.moraBreakdown[3], (MoraScore{"い", "い", 20, Status::error, "Bị thiếu hoặc nuốt âm [い]"}));
    EXPECT_EQ(sense.feedbackText, "Đạt chuẩn giao tiếp! Cần chú ý thêm trường âm và âm ngắt ở một số phách.");

    const auto silent = SpeechScorer::evaluate("せんせい", "", std::nullopt);
    EXPECT_EQ(silent.transcript, "(Không thu được âm)");
    EXPECT_EQ(silent.feedbackText, "Chưa nhận diện được từ: Hãy nói to và rõ ràng hơn vào mic.");
    for (const MoraScore& mora : silent.moraBreakdown) EXPECT_EQ(mora.status, Status::error);

    // A swallowed っ shifts every later mora one place.
    EXPECT_EQ(SpeechScorer::evaluate("がっこう", "がこう", std::nullopt).moraBreakdown,
              (std::vector<MoraScore>{{"が", "が", 100, Status::perfect, "Chuẩn xác âm [が]"},
                                      {"こ", "っ", 65, Status::warning, "Âm [こ] gần giống [っ]"},
                                      {"う", "こ", 65, Status::warning, "Âm [う] gần giống [こ]"},
                                      {"う", "う", 20, Status::error, "Bị thiếu hoặc nuốt âm [う]"}}));

    const auto hello = SpeechScorer::evaluate("こんにちは", "こんにちわ", 0.25);
    EXPECT_EQ(hello.moraBreakdown.back(), (MoraScore{"わ", "は", 65, Status::warning, "Âm [わ] gần giống [は]"}));
    EXPECT_EQ(hello.feedbackText, "Rất tốt! Âm điệu tự nhiên, rõ ràng và dễ nghe.");

    // Two characters against one: the only way to a 30.
    const auto kyoto = SpeechScorer::evaluate("きょうと", "ちう", std::nullopt);
    EXPECT_EQ(kyoto.moraBreakdown[0], (MoraScore{"ち", "きょ", 30, Status::error, "Phát âm sai lệch thành [ち]"}));
    // Index 2 has no heard mora, since ちう gives only two, so it takes the 20 of a missing one.
    EXPECT_EQ(kyoto.moraBreakdown[2].status, Status::error);
    EXPECT_EQ(kyoto.moraBreakdown[2].accuracy, 20);

    const auto kanji = SpeechScorer::evaluate("せんせい", "先生", std::nullopt);
    EXPECT_EQ(kanji.transcript, "先生");
    for (const MoraScore& mora : kanji.moraBreakdown) EXPECT_EQ(mora.feedback, "Bị thiếu hoặc nuốt âm [" + mora.expected + "]");

    // The breakdown follows the target, so an empty target gives none whatever was heard.
    EXPECT_TRUE(SpeechScorer::evaluate("", "あ", std::nullopt).moraBreakdown.empty());
}

TEST(SpeechScorerEvaluate, GradeBandsAndTheirSentences) {
    // Takes scoring either side of each band's lower edge.
    const char* const s = "Xuất sắc! Phát âm rõ ràng, đủ phách và đúng trường âm.";
    const char* const a = "Rất tốt! Âm điệu tự nhiên, rõ ràng và dễ nghe.";
    const char* const b = "Đạt chuẩn giao tiếp! Cần chú ý thêm trường âm và âm ngắt ở một số phách.";
    const char* const c = "Cần cải thiện: Hãy nghe lại phát âm mẫu của người bản xứ và ngắt đúng nhịp.";
    const char* const d = "Chưa nhận diện được từ: Hãy nói to và rõ ràng hơn vào mic.";
    const char* const thanks = "ありがとう";
    const char* const politeThanks = "ありがとうございます";
    struct Case { const char *target, *transcript; std::optional<double> level; int overall; Grade grade; const char* feedback; };
    // Each pair sits across one band edge: 90 is S and 89 A, 80 A and 79 B, 65 B and 64 C, 50 C
    // and 49 D; the level or one stray kana is all that moves the total.
    const Case cases[] = {
        {politeThanks, "ありがとうごかざいます", std::nullopt, 90, Grade::s, s},
        {politeThanks, "ありがとうござくいます", 0.2, 89, Grade::a, a},
        {thanks, "ありがと", 0.17, 80, Grade::a, a},
        {thanks, "ありがと", 0.12, 79, Grade::b, b},
        {politeThanks, "りがとうざいま", std::nullopt, 65, Grade::b, b},
        {politeThanks, "りがとうざいま", 0.2, 64, Grade::c, c},
        {thanks, "あいが", 0.19, 50, Grade::c, c},
        {thanks, "あいが", 0.14, 49, Grade::d, d},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.transcript);
        const auto r = SpeechScorer::evaluate(k.target, k.transcript, k.level);
        EXPECT_EQ(r.overallScore, k.overall);
        EXPECT_EQ(r.grade, k.grade);
        EXPECT_EQ(r.feedbackText, k.feedback);
    }
    // Grade names map to raw strings and back in both directions.
    for (auto [grade, raw] : {std::pair{Grade::s, "S"}, {Grade::a, "A"}, {Grade::b, "B"}, {Grade::c, "C"}, {Grade::d, "D"}}) {
        EXPECT_EQ(rawValue(grade), raw);
        EXPECT_EQ(evaluationGrade(raw), grade);
    }
    for (auto [status, raw] : {std::pair{Status::perfect, "perfect"}, {Status::good, "good"}, {Status::warning, "warning"}, {Status::error, "error"}}) {
        EXPECT_EQ(rawValue(status), raw);
        EXPECT_EQ(moraScoreStatus(raw), status);
    }
    // Parsing is case-sensitive: lowercase "s" and capitalised "Perfect" give no value.
    EXPECT_EQ(evaluationGrade("s"), std::nullopt);
    EXPECT_EQ(moraScoreStatus("Perfect"), std::nullopt);
}

TEST(SpeechScorerEvaluate, SeparatorsAndCanonicalFormsChangeNothing) {
    const auto plain = SpeechScorer::evaluate("せんせい", "せんせ", 0.1);
    // Spaces of any kind, tabs, line breaks and ・ anywhere in either text.
    const auto spaced = SpeechScorer::evaluate(" せん・せい\u3000", "せ ん\tせ\n・", 0.1);
    // The whole result is compared, so no field may change because of the separators.
    EXPECT_EQ(spaced, plain);

    // か + U+3099 is が: a decomposed take of がっこう is perfect, and its mora keeps the heard form.
    const std::string decomposed = "\u304B\u3099っこう";
    const auto take = SpeechScorer::evaluate("がっこう", decomposed, std::nullopt);
    EXPECT_EQ(take.overallScore, 100);
    EXPECT_EQ(take.moraBreakdown[0].status, Status::perfect);
    EXPECT_EQ(take.moraBreakdown[0].mora, "\u304B\u3099");
    EXPECT_EQ(take.transcript, decomposed);
}

TEST(SpeechScorerEvaluate, LevelsOutOfRange) {
    struct Case { double level, voice; };
    // Levels are clamped before use: below 0 and NaN give 0, 0.1 gives 0.4, and 0.25, 7 and
    // infinity cap at 1.
    const Case cases[] = {{-0.5, 0}, {0.1, 0.4}, {0.25, 1}, {7, 1}, {INFINITY, 1}, {NAN, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        const auto r = SpeechScorer::evaluate("せんせい", "せんせい", c.level);
        ASSERT_TRUE(r.voiceLevel);
        EXPECT_DOUBLE_EQ(*r.voiceLevel, c.voice);
        EXPECT_GE(r.overallScore, 0);
        EXPECT_LE(r.overallScore, 100);
    }
    // A level that is not a number scores as silence rather than as nothing at all.
    EXPECT_EQ(SpeechScorer::evaluate("せんせい", "せんせい", NAN), SpeechScorer::evaluate("せんせい", "せんせい", 0.0));
}

TEST(SpeechScorerEvaluate, AnyUnicodeWithoutHarm) {
    // Emoji, Latin, lone combining marks, broken bytes and thousands of characters: scores stay in range.
    const std::string texts[] = {"👨‍👩‍👧🎌", "sensei", "\u3099\u309A", "せ\xFF\xFEい", repeated("ありがとう", 1000)};
    for (const std::string& target : texts)
        for (const std::string& heard : texts) {
            const auto r = SpeechScorer::evaluate(target, heard, 0.2);
            EXPECT_GE(r.overallScore, 0);
            EXPECT_LE(r.overallScore, 100);
            // Mora accuracy stays at or above its floor of 40 even for emoji, Latin or broken
            // UTF-8.
            EXPECT_GE(r.moraAccuracyScore, 40);
        }
    const auto longTake = SpeechScorer::evaluate(repeated("ありがとう", 1000), repeated("ありがとう", 1000), std::nullopt);
    // A thousand ありがとう give 5000 morae, one breakdown entry each, and an exact take still scores
    // 100.
    EXPECT_EQ(longTake.moraBreakdown.size(), 5000u);
    EXPECT_EQ(longTake.overallScore, 100);
}

TEST(SpeechScorerLevenshtein, OverCharactersByCanonicalEquivalence) {
    struct Case { std::string a, b; int distance; };
    // Distance counts whole characters after canonical composition: a base with its combining
    // mark, or a joined emoji sequence, is one character, so きょ against ち costs one substitution
    // and one deletion.
    const Case cases[] = {
        {"", "", 0},
        {"", "きょう", 3},
        {"きょう", "", 3},
        {"kitten", "sitting", 3},
        {"せんせい", "せんせ", 1},
        {"きょ", "ち", 2},
        {"は", "わ", 1},
        {"\u304B\u3099", "が", 0},              // decomposed and composed が
        {"が", "か", 1},
        {"👨‍👩‍👧", "👨", 1},                  // one family against one man: one character each
        {"\u3099", "", 1},                      // a lone combining mark is a character
        {"先生", "せんせい", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a + " / " + c.b);
        // Both orders are checked, since the distance must not depend on which text comes first.
        EXPECT_EQ(SpeechScorer::levenshtein(c.a, c.b), c.distance);
        EXPECT_EQ(SpeechScorer::levenshtein(c.b, c.a), c.distance);
    }
    // Two rows of memory: texts of thousands of characters cost time only.
    EXPECT_EQ(SpeechScorer::levenshtein(repeated("あ", 3000), repeated("い", 2000)), 3000);
    // Every place differs, yet dropping the leading あ and appending one at the end turns one text
    // into the other in 2 edits.
    EXPECT_EQ(SpeechScorer::levenshtein(repeated("あい", 2000), repeated("いあ", 2000)), 2);
}
