// StrokeJudge: coverage with a strict reach, the direction of the first point, and real centre lines.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ui/Symbols.h"
#include "writing/KanjiStrokeStore.h"
#include "writing/StrokeJudge.h"

using namespace velmarin;

namespace {

// A horizontal centre line of `count` points `apart` from one another, from (0, 0).
StrokePolyline line(int count, double apart) {
    StrokePolyline points;
    for (int i = 0; i < count; ++i) points.push_back({apart * i, 0});
    return points;
}

KanjiStrokeData installed(const std::string& package, const std::string& character) {
    std::ifstream file(ui::nodeModulesFolder() / package / (character + ".json"));
    std::stringstream text;
    text << file.rdbuf();
    auto data = KanjiStrokeStore::parse(text.str());
    if (!data) throw std::runtime_error(package + "/" + character + ".json is missing; run scripts/setup");
    return *data;
}

// The centre line drawn densely (every 2 units), each piece `beside` units to its left, optionally
// from its end.
StrokePolyline drawnAlong(const StrokePolyline& median, double beside, bool backwards) {
    StrokePolyline drawn;
    for (std::size_t i = 0; i + 1 < median.size(); ++i) {
        const StrokePoint a = median[i], b = median[i + 1];
        const double length = std::hypot(b.x - a.x, b.y - a.y);
        if (length == 0) continue;
        const double nx = (b.y - a.y) / length * beside, ny = -(b.x - a.x) / length * beside;
        const int steps = std::max(1, static_cast<int>(length / 2));
        for (int k = 0; k <= steps; ++k)
            drawn.push_back({a.x + (b.x - a.x) * k / steps + nx, a.y + (b.y - a.y) * k / steps + ny});
    }
    if (backwards) std::reverse(drawn.begin(), drawn.end());
    return drawn;
}

}  // namespace

TEST(StrokeJudge, CoverageDirectionAndTheVerdict) {
    const StrokeJudge judge;
    EXPECT_EQ(judge.tolerance, 64);
    EXPECT_EQ(judge.coverageNeeded, 0.65);

    // 13 of 20 centre-line points covered is exactly enough; 12 is not.
    const StrokePolyline twenty = line(20, 100);
    const StrokePolyline thirteen(twenty.begin(), twenty.begin() + 13);
    const StrokePolyline twelve(twenty.begin(), twenty.begin() + 12);
    EXPECT_EQ(judge.judge(thirteen, twenty), (StrokeJudgement{true, 0.65, true}));
    EXPECT_EQ(judge.judge(twelve, twenty), (StrokeJudgement{false, 0.6, true}));

    struct Case {
        const char* name;
        StrokePolyline user, median;
        StrokeJudgement expected;
    };
    const Case cases[] = {
        {"exactly 64 away covers nothing", {{64, 0}}, {{0, 0}}, {false, 0, true}},
        {"63.9 away covers", {{63.9, 0}}, {{0, 0}}, {true, 1, true}},
        {"64 away below covers nothing", {{0, -64}}, {{0, 0}}, {false, 0, true}},
        {"backwards: first point on the end, 200 from the start",
         {{200, 0}, {100, 0}, {0, 0}}, {{0, 0}, {100, 0}, {200, 0}}, {false, 1, false}},
        {"100 from the start and 40 from the end is still the right end",
         {{100, 0}}, {{0, 0}, {140, 0}}, {false, 0.5, true}},
        {"100 from the start and 30 from the end is not", {{100, 0}}, {{0, 0}, {130, 0}}, {false, 0.5, false}},
        {"an empty drawing", {}, {{0, 0}}, {false, 0, false}},
        {"an empty centre line", {{0, 0}}, {}, {false, 0, false}},
        {"one drawn point covers what lies within reach", {{100, 0}}, line(5, 50), {false, 0.6, true}},
        {"a one-point centre line always has the right direction", {{500, 500}}, {{0, 0}}, {false, 0, true}},
        {"far points cost nothing", {{0, 0}, {900, 900}, {100, 0}, {200, 0}}, line(3, 100), {true, 1, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(judge.judge(c.user, c.median), c.expected);
    }
}

// Every stroke of 口, 曜 and 駅 (Japanese edition) and of 日 (Chinese edition), drawn along its own
// centre line, backwards, and 70 units off to the side.
TEST(StrokeJudge, RealCentreLines) {
    const StrokeJudge judge;
    const std::pair<const char*, const char*> kanji[] = {
        {"hanzi-writer-data-jp", "口"}, {"hanzi-writer-data-jp", "曜"}, {"hanzi-writer-data-jp", "駅"},
        {"hanzi-writer-data", "日"}};
    for (const auto& [package, character] : kanji) {
        const KanjiStrokeData data = installed(package, character);
        ASSERT_EQ(data.medians().size(), data.strokeDs().size());
        for (std::size_t i = 0; i < data.medians().size(); ++i) {
            SCOPED_TRACE(std::string(character) + " stroke " + std::to_string(i));
            const StrokePolyline& median = data.medians()[i];
            EXPECT_EQ(judge.judge(drawnAlong(median, 0, false), median), (StrokeJudgement{true, 1, true}));
            // The same movement 70 units beside the stroke, on either side: out of reach.
            for (double beside : {70.0, -70.0}) {
                auto offset = judge.judge(drawnAlong(median, beside, false), median);
                EXPECT_FALSE(offset.ok) << beside << " " << offset.coverage;
            }
            // Backwards: covered, but begun at the wrong end (strokes long enough to tell the ends apart).
            const double length = std::hypot(median.back().x - median.front().x, median.back().y - median.front().y);
            auto backwards = judge.judge(drawnAlong(median, 0, true), median);
            EXPECT_EQ(backwards.coverage, 1);
            if (length > judge.tolerance) {
                EXPECT_FALSE(backwards.rightDirection);
                EXPECT_FALSE(backwards.ok);
            }
        }
    }
}
