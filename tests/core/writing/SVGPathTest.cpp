// SVGPath: the path reader's own rules, shown by the path each string gives (with flipY 900), its
// points, and the real outlines of the installed stroke data.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ui/Symbols.h"
#include "writing/KanjiStrokeStore.h"
#include "writing/SVGPath.h"

using namespace velmarin;

TEST(SVGPath, CommandsAndTheirRules) {
    struct Case {
        const char* d;
        const char* expected;  // the built path as SVG path data
    };
    const Case cases[] = {
        {"M 100 100 L 200 100", "M100 800L200 800"},
        {"M 10 20 30 40", "M10 880L30 860"},          // pairs after M are lines
        {"m 10 20", "M10 -20"},                        // relative to (0, 0)
        {"m 10 20 5 5", "M10 -20L15 -25"},             // ... and pairs after m relative lines
        {"M 10 20 h 5 v 5", "M10 880L15 880L15 875"},
        {"M 10 20 H 50 V 100", "M10 880L50 880L50 800"},
        {"M 0 0 L 10 0 Z l 5 5", "M0 900L10 900ZL5 895"},  // Z returns to the subpath's start
        {"M 5 5 m 10 10 L 0 0 z L 1 1", "M5 895M15 885L0 900ZL1 899"},
        {"M 0 0 C 10 0 20 10 30 10", "M0 900C10 900 20 890 30 890"},
        {"M 0 0 c 10 0 20 10 30 10 c 1 1 1 1 1 1", "M0 900C10 900 20 890 30 890C31 889 31 889 31 889"},
        {"M 0 0 Q 20 0 20 10", "M0 900Q20 900 20 890"},
        {"M 10 10 q 10 0 10 10", "M10 890Q20 890 20 880"},
        {"M 0 0 S 20 10 30 10", "M0 900C0 900 20 890 30 890"},  // first control: the current point
        {"M 0 0 C 0 0 50 50 60 60 S 20 10 30 10", "M0 900C0 900 50 850 60 840C60 840 20 890 30 890"},
        {"M 10 10 s 20 10 30 10", "M10 890C10 890 30 880 40 880"},
        // The Japanese edition's spelling: commas, letters against numbers.
        {"M230,706C219,718 208,723 194,727Z", "M230 194C219 182 208 177 194 173Z"},
        // The number grammar.
        {"M +0.5 .5 L 5. -3", "M0.5 899.5L5 903"},
        {"M 0 0 L 10-3 5", "M0 900L0 895"},        // one token, not a number
        {"M 1.5.5 2", "M0 898"},
        {"M 1e-5 0", "M1 900L-5 900"},              // 1, e (a letter used as an operand), -5
        {"M 1_000 2", "M0 898"},
        {"M 0x1A 2", "M0 900L1 900"},               // x and A are letters: 0, x, 1, A, 2
        {"M - 2", "M0 898"},
        {"M １２ 3", "M0 897"},                     // digits other than ASCII
        // Exactly four separators, by grapheme: a carriage return joins the token, alone or before a
        // line feed; a comma carrying a combining mark is no comma.
        {"M\t10\n20", "M10 880"},
        {"M 10\r20 L 5 5", "M0 900L5 895"},
        {"M 10\r\n20 30", "M0 870"},
        {"M 10,\xCC\x81 20", "M0 880"},
        // Skipped: unknown commands with their operands, numbers before any command, numbers after Z.
        {"M 0 0 A 5 5 0 0 1 10 10 L 20 20", "M0 900L20 880"},
        {"M 0 0 T 5 5 a 1 L 20 20", "M0 900L20 880"},
        {"M 0 0 A L 20 20", "M0 900L20 880"},
        {"5 5 M 1 1", "M1 899"},
        {"M 0 0 Z 5 L 1 1", "M0 900ZL1 899"},
        {"M 0 0 Z 5 6 7", "M0 900Z"},
        {"M 0 0 あ 5 5 L 1 1", "M0 900L1 899"},     // letters of other scripts are commands of nobody
        {"M 0 0 α 1 Ж 2 L 3 3", "M0 900L3 897"},
        {"M 0 0 L\xCC\x81 5 5", "M0 900"},           // L with a combining mark is not L
        {"M 0 0 L 5 ж", "M0 900L5 900"},             // a letter where a number is expected reads 0
        // Operands running past the end: the command is dropped and the reading ends.
        {"M 10", ""},
        {"C", ""},
        {"M 0 0 C 1 2 3", "M0 900"},
        {"M 0 0 L 1 1 H", "M0 900L1 899"},
        {"M 0 0 Q 1", "M0 900"},
        {"M 0 0 A", "M0 900"},
        {"Z", "Z"},
        {"", ""},
        {" , \n\t ", ""},
        {"\xFF\xFE M 1 1", "M1 899"},                // bytes that are not UTF-8 are a token like any other
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.d);
        EXPECT_EQ(SVGPath::path(c.d, 900).svg(), c.expected);
    }
    EXPECT_EQ(SVGPath::path("M 1 2", 0).svg(), "M1 -2");
}

TEST(SVGPath, PolylineListsTheElementsPoints) {
    using Points = std::vector<std::pair<double, double>>;
    const auto pairs = [](const std::vector<StrokePoint>& points) {
        Points out;
        for (StrokePoint p : points) out.emplace_back(p.x, p.y);
        return out;
    };
    EXPECT_EQ(pairs(SVGPath::polyline("M 0 0 L 10 0 Q 20 0 20 10 Z", 900, 0.5)),
              (Points{{0, 900}, {10, 900}, {20, 900}, {20, 890}}));
    EXPECT_EQ(pairs(SVGPath::polyline("M 0 0 C 1 2 3 4 5 6 S 7 8 9 10", 900, 0.5)),
              (Points{{0, 900}, {1, 898}, {3, 896}, {5, 894}, {5, 894}, {7, 892}, {9, 890}}));
    EXPECT_TRUE(SVGPath::polyline("", 900, 0.5).empty());
    EXPECT_TRUE(SVGPath::polyline(" ,", 900, 0.5).empty());
}

// Every outline of 曜 in both editions is one closed shape inside the character's square.
TEST(SVGPath, RealOutlinesCloseInsideTheSquare) {
    for (const char* package : {"hanzi-writer-data-jp", "hanzi-writer-data"}) {
        std::ifstream file(ui::nodeModulesFolder() / package / "曜.json");
        std::stringstream text;
        text << file.rdbuf();
        auto data = KanjiStrokeStore::parse(text.str());
        ASSERT_TRUE(data) << package;
        EXPECT_EQ(data->strokeCount(), 18);
        for (const std::string& d : data->strokeDs()) {
            SCOPED_TRACE(d);
            const ui::Path path = SVGPath::path(d, KanjiStrokeData::kMirrorY);
            ASSERT_GE(path.commands().size(), 3u);
            EXPECT_EQ(path.commands().front().verb, 'M');
            EXPECT_EQ(path.commands().back().verb, 'Z');
            for (StrokePoint p : SVGPath::polyline(d, KanjiStrokeData::kMirrorY, 0.5)) {
                EXPECT_GE(p.x, 0);
                EXPECT_LE(p.x, 1024);
                EXPECT_GE(p.y, -124);
                EXPECT_LE(p.y, 1024);
            }
        }
    }
}
