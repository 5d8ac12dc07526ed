// KanjiStrokeStore::parse: the stroke-data document, every rule of its table and the shapes it refuses.
#include <gtest/gtest.h>

#include "writing/KanjiStrokeStore.h"

using namespace velmarin;

namespace {

// Turns each centre line into plain pairs so EXPECT_EQ can compare and print the result with
// standard types.
std::vector<std::vector<std::pair<double, double>>> pairsOf(const KanjiStrokeData& data) {
    std::vector<std::vector<std::pair<double, double>>> lines;
    for (const auto& line : data.medians()) {
        lines.emplace_back();
        for (StrokePoint p : line) lines.back().emplace_back(p.x, p.y);
    }
    return lines;
}

}  // namespace

TEST(KanjiStrokeDocument, AcceptedDocuments) {
    using Lines = std::vector<std::vector<std::pair<double, double>>>;
    struct Case {
        const char* name;
        const char* document;
        std::vector<std::string> strokes;
        Lines medians;
    };
    // Medians are kept only when there is one per stroke: three strokes with two lines gives none.
    // A point needs at least two numbers; extra numbers are ignored and shorter points are
    // dropped. Each y is mirrored as 900 - y, so [512, 300, 7] becomes (512, 600) and [10.5, -124]
    // becomes (10.5, 1024). A line whose points all drop stays as an empty entry, keeping its
    // place beside its stroke.
    const Case cases[] = {
        {"no medians", R"({"strokes": ["M 1 2", "M 3 4"]})", {"M 1 2", "M 3 4"}, {}},
        {"null medians", R"({"strokes": ["M 1 2"], "medians": null})", {"M 1 2"}, {}},
        {"three strokes, two centre lines", R"({"strokes": ["a", "b", "c"], "medians": [[[1, 2]], [[3, 4]]]})",
         {"a", "b", "c"}, {}},
        {"mirrored, extra numbers ignored, short points dropped",
         R"({"strokes": ["a"], "medians": [[[512], [512, 300, 7], [0, 900], [10.5, -124], []]]})",
         {"a"},
         {{{512, 600}, {0, 0}, {10.5, 1024}}}},
        {"a polyline whose points all drop stays, empty",
         R"({"strokes": ["a", "b"], "medians": [[[1]], [[0, 0]]]})", {"a", "b"}, {{}, {{0, 900}}}},
        {"other keys ignored, path text kept as given",
         R"({"radStrokes": [1], "strokes": ["M230,706C219,718 Z"], "medians": [[[230, 706]]], "x": {"y": null}})",
         {"M230,706C219,718 Z"},
         {{{230, 194}}}},
        {"large integers and exponents are numbers", R"({"strokes": ["a"], "medians": [[[1e2, 18446744073709551615]]]})",
         {"a"},
         {{{100, 900 - 18446744073709551615.0}}}},
    };
    // Each case must parse, give the path strings unchanged, and give the expected centre lines.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto data = KanjiStrokeStore::parse(c.document);
        ASSERT_TRUE(data);
        EXPECT_EQ(data->strokeDs(), c.strokes);
        // The stroke count is the number of path strings, whatever the medians hold.
        EXPECT_EQ(data->strokeCount(), static_cast<std::int64_t>(c.strokes.size()));
        EXPECT_EQ(pairsOf(*data), c.medians);
    }
    // flip is the mirror used above: 900 maps to 0 and -124 maps to 1024.
    EXPECT_EQ(KanjiStrokeData::flip(900), 0);
    EXPECT_EQ(KanjiStrokeData::flip(-124), 1024);
}

TEST(KanjiStrokeDocument, RejectedDocuments) {
    // Every document here refuses the whole parse rather than skipping the bad part. That includes
    // an empty strokes list, a wrong type at any depth (even inside a point that would otherwise
    // be dropped), and a number beyond a double.
    const char* cases[] = {
        "",
        "not json",
        R"({"strokes": ["a"])",                                    // cut short
        R"({"strokes": ["a"]} trailing)",
        R"(["a"])",                                                // not an object
        "null",
        R"({})",                                                   // no strokes
        R"({"strokes": null})",
        R"({"strokes": []})",                                      // empty
        R"({"strokes": [], "medians": []})",
        R"({"strokes": "M 1 2"})",                                 // wrong type at every level
        R"({"strokes": [1]})",
        R"({"strokes": ["a", null]})",
        R"({"strokes": [["a"]]})",
        R"({"strokes": ["a"], "medians": "x"})",
        R"({"strokes": ["a"], "medians": {}})",
        R"({"strokes": ["a"], "medians": 3})",
        R"({"strokes": ["a"], "medians": [null]})",
        R"({"strokes": ["a"], "medians": [[1, 2]]})",
        R"({"strokes": ["a"], "medians": [[null]]})",
        R"({"strokes": ["a"], "medians": [[[1, "2"]]]})",          // a string where a number is expected
        R"({"strokes": ["a"], "medians": [[["1"]]]})",             // even in a point that would drop
        R"({"strokes": ["a"], "medians": [[[1, 2, true]]]})",      // even after the second number
        R"({"strokes": ["a"], "medians": [[[1, null]]]})",
        R"({"strokes": ["a"], "medians": [[[1, [2]]]]})",
        R"({"strokes": ["a"], "medians": [[[1, 1e999]]]})",        // beyond a double
        R"({"strokes": ["a", "b"], "medians": [[[1, 2]], "x"]})",  // rejected even though the counts differ
    };
    for (const char* document : cases) {
        SCOPED_TRACE(document);
        EXPECT_FALSE(KanjiStrokeStore::parse(document));
    }
    // Nesting far past any document is refused without building it.
    std::string deep = R"({"strokes": ["a"], "medians": )" + std::string(100000, '[') + std::string(100000, ']') + "}";
    // Ten thousand times deeper than any real document: the parser must answer with a refusal
    // instead of recursing or allocating all the way down.
    EXPECT_FALSE(KanjiStrokeStore::parse(deep));
}
