/*
 * Checks the pitch-accent analysis from the outside: how a reading splits into morae, the pattern,
 * number, labels, melody and particle pitch from a reading with an optional override, the
 * homophone notes, and the fixed flat result when nothing splits. Table cases run in loops under
 * SCOPED_TRACE, and two local helpers flatten the returned vectors into short strings so one
 * EXPECT_EQ compares a whole result. The last test walks the library's own tables, so an entry
 * added there is checked against analyze and splitIntoMoras without a new case.
 */
#include "pronunciation/PitchAccent.h"

#include <gtest/gtest.h>

using namespace velmarin;

namespace {
// Puts "|" only between parts, so {"きょ","う"} gives "きょ|う" and an empty vector gives the empty
// string, which is what the kanji-only cases expect.
std::string joined(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& part : parts) out += (out.empty() ? "" : "|") + part;
    return out;
}
// Pitches as a word ("LHHL"), the kernel marked with an asterisk after its letter.
std::string melody(const PitchAccentInfo& info) {
    std::string out;
    for (const auto& mora : info.moras) {
        out += mora.pitch;
        if (mora.isAccentKernel) out += '*';
    }
    return out;
}
}  // namespace

TEST(PitchAccent, SplitsIntoMorae) {
    struct Case { const char *text, *expected; };
    // A small kana joins only the one kana before it, so in "きゃゃ" the second ゃ stands alone, as
    // does a leading ゃ. Kanji, Latin letters, digits and spaces give no mora, while ー and ・ each
    // count as one.
    const Case cases[] = {
        {"きょう", "きょ|う"},
        {"きゃゃ", "きゃ|ゃ"},
        {"ゃき", "ゃ|き"},
        {"がっこう", "が|っ|こ|う"},
        {"コーヒー", "コ|ー|ヒ|ー"},
        {"日本ご", "ご"},
        {"ジュース・ABC 1", "ジュ|ー|ス|・"},
        {"か\u3099き", "か\u3099|き"},  // a combining voicing mark stays with its kana
        {"", ""},
        {"漢字", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(joined(PitchAccent::splitIntoMoras(c.text)), c.expected);
    }
}

TEST(PitchAccent, PatternsFromTablesAndOverrides) {
    struct Case {
        const char *expression, *reading;
        std::optional<int> override;
        PitchPatternType type;
        int pitchNumber;
        const char *jp, *melody;
        char particle;
    };
    using T = PitchPatternType;
    // The type follows from the number and the mora count: 0 is heiban, 1 atamadaka, the last mora
    // odaka, anything between nakadaka, and only heiban keeps the particle high. An override past
    // the last mora lands on it (5 on はし gives 2, 2 on き gives 1), a negative one falls back to
    // the table number, and an empty reading analyses the expression.
    const Case cases[] = {
        {"今日", "きょう", {}, T::atamadaka, 1, "頭高型 [1]", "H*L", 'L'},
        {"先生", "せんせい", {}, T::nakadaka, 3, "中高型 [3]", "LHH*L", 'L'},
        {"明日", "あした", {}, T::odaka, 3, "尾高型 [3]", "LHH*", 'L'},
        {"行く", "いく", {}, T::heiban, 0, "平板型 [0]", "LH", 'H'},
        {"橋", "はし", 5, T::odaka, 2, "尾高型 [2]", "LH*", 'L'},
        {"木", "き", 2, T::atamadaka, 1, "頭高型 [1]", "H*", 'L'},
        {"今日", "きょう", 0, T::heiban, 0, "平板型 [0]", "LH", 'H'},
        {"今日", "きょう", -1, T::atamadaka, 1, "頭高型 [1]", "H*L", 'L'},
        {"ねこ", "", {}, T::atamadaka, 1, "頭高型 [1]", "H*L", 'L'},
        {"本", "ほんや", {}, T::heiban, 0, "平板型 [0]", "LHH", 'H'},  // in no table: flat
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.expression) + " " + c.reading);
        const PitchAccentInfo info = PitchAccent::analyze(c.expression, c.reading, c.override);
        EXPECT_EQ(info.type, c.type);
        EXPECT_EQ(info.pitchNumber, c.pitchNumber);
        EXPECT_EQ(info.typeLabelJp, c.jp);
        EXPECT_EQ(melody(info), c.melody);
        EXPECT_EQ(info.particlePitch, c.particle);
        // No case here gets a note, 橋 included, although the next test gives 橋 one when no
        // override is passed.
        EXPECT_FALSE(info.pairNoteVi);
    }
    const PitchAccentInfo senseiInfo = PitchAccent::analyze("先生", "せんせい");
    EXPECT_EQ(senseiInfo.typeLabelVi, "Cao giữa (Nakadaka)");
    EXPECT_EQ(senseiInfo.descriptionVi, "Phách 1 Thấp, Cao đến phách 3 rồi RƠI XUỐNG THẤP. Trợ từ đi sau là THẤP.");
    EXPECT_EQ(senseiInfo.moras[0].mora, "せ");
}

TEST(PitchAccent, HomophonesTellWordsApart) {
    struct Case {
        const char *expression, *reading;
        PitchPatternType type;
        std::optional<std::string> note;
    };
    using T = PitchPatternType;
    const std::string prefix = "Phân biệt đồng âm: ";
    // The note follows the written form, not the reading: kana alone, as はし or あさ, gets none, and
    // あさ then takes its number from the common table.
    const Case cases[] = {
        {"橋", "はし", T::odaka, prefix + "Cây cầu bắc qua sông (L-H, trợ từ rơi L)"},
        {"お箸", "はし", T::atamadaka, prefix + "Đôi đũa ăn cơm (H-L)"},
        {"端", "はし", T::heiban, prefix + "Mép, rìa, góc đường (L-H, trợ từ giữ H)"},
        {"はし", "はし", T::heiban, std::nullopt},
        {"朝", "あさ", T::atamadaka, prefix + "Buổi sáng (H-L)"},
        {"あさ", "あさ", T::atamadaka, std::nullopt},          // the common table
        {"蜘", "くも", T::odaka, prefix + "Con nhện (L-H)"},     // the expression inside the homophone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        const PitchAccentInfo info = PitchAccent::analyze(c.expression, c.reading);
        EXPECT_EQ(info.type, c.type);
        EXPECT_EQ(info.pairNoteVi, c.note);
    }
}

TEST(PitchAccent, NothingToSplitIsTheFixedFlatResult) {
    // The override 3 is ignored when no mora comes out of the reading or, with an empty reading,
    // the expression.
    for (auto [expression, reading] : {std::pair{"漢字", ""}, std::pair{"", ""}}) {
        const PitchAccentInfo info = PitchAccent::analyze(expression, reading, 3);
        EXPECT_TRUE(info.moras.empty());
        EXPECT_EQ(info.type, PitchPatternType::heiban);
        EXPECT_EQ(info.typeLabelVi, "Bằng phẳng");
        EXPECT_EQ(info.descriptionVi, "Cao độ phẳng, không rơi.");
        EXPECT_EQ(info.particlePitch, 'H');
    }
}

// Every entry of the tables is one the analysis reaches and agrees with: a homophone's kanji gives its
// note and, unless its number is 0 (which lets the common table speak), its number and type; a common
// word's number falls within its morae and is the one analysed; a small kana joins the kana before it.
TEST(PitchAccent, EveryTableEntryIsReachedAndAgreesWithTheAnalysis) {
    for (const auto& [reading, homophones] : PitchAccent::minimalPairs()) {
        for (const Homophone& homophone : homophones) {
            SCOPED_TRACE(homophone.kanji + " " + reading);
            const PitchAccentInfo info = PitchAccent::analyze(homophone.kanji, reading);
            EXPECT_EQ(info.pairNoteVi, "Phân biệt đồng âm: " + homophone.meaningVi);
            // A homophone number of 0 leaves number and type to the common table, so only the note
            // is checked for it.
            if (homophone.pitchNumber == 0) continue;
            EXPECT_EQ(info.pitchNumber, homophone.pitchNumber);
            EXPECT_EQ(info.type, homophone.type);
        }
    }
    for (const auto& [reading, number] : PitchAccent::commonVocabPitch()) {
        SCOPED_TRACE(reading);
        EXPECT_GE(number, 0);
        // Numbers must run from 0 up to the mora count, the range in which the type rules above
        // reach odaka at the top.
        EXPECT_LE(number, int(PitchAccent::splitIntoMoras(reading).size()));
        EXPECT_EQ(PitchAccent::analyze(reading, reading).pitchNumber, number);
    }
    for (const std::string& small : PitchAccent::smallKana()) {
        SCOPED_TRACE(small);
        EXPECT_EQ(PitchAccent::splitIntoMoras("き" + small), std::vector<std::string>{"き" + small});
    }
    EXPECT_EQ(pitchPatternType("odaka"), PitchPatternType::odaka);
    // Parsing a type name is case-sensitive and gives an empty optional when nothing matches.
    EXPECT_FALSE(pitchPatternType("Odaka"));
}
