#include "exam/OMRImageAnalyzer.h"

#include <gtest/gtest.h>

#include <cmath>

#include "exam/OMRSheetGeometry.h"

using namespace velmarin;

namespace {

// A page painted by the test: white, with grey discs (a disc of radius r holds the pixels within r of
// its centre, as the reader's are).
struct Page {
    ui::Rgba8Image image;

    explicit Page(int height, int width = 800, std::uint8_t paper = 255) : image(ui::Rgba8Image::filled(width, height, paper)) {}

    void set(int x, int y, std::uint8_t grey) {
        if (x < 0 || y < 0 || x >= image.width || y >= image.height) return;
        std::uint8_t* p = image.pixel(x, y);
        p[0] = p[1] = p[2] = grey;
    }
    // Pixels at a distance d from the centre with inner < d ≤ outer (inner < 0: the whole disc).
    void ring(int cx, int cy, double inner, double outer, std::uint8_t grey) {
        const int reach = static_cast<int>(std::ceil(outer));
        for (int dy = -reach; dy <= reach; ++dy)
            for (int dx = -reach; dx <= reach; ++dx) {
                const double d = std::sqrt(dx * dx + dy * dy);
                if (d > inner && d <= outer) set(cx + dx, cy + dy, grey);
            }
    }
    void disc(int cx, int cy, double radius, std::uint8_t grey) { ring(cx, cy, -1, radius, grey); }
    // A pencil mark filling the bubble of (question, option) of a sheet of n questions.
    void mark(int n, int question, int option, std::uint8_t grey = 30) {
        const auto sheet = OMRSheetGeometry::of(image.height, n);
        const auto c = sheet.centre(question, option);
        disc(c.x, c.y, sheet.radius + 2, grey);
    }
    // A square of grey around a bubble, covering its disc and nothing of its neighbours' (radius < 32).
    void square(int n, int question, int option, std::uint8_t grey) {
        const auto sheet = OMRSheetGeometry::of(image.height, n);
        const auto c = sheet.centre(question, option);
        for (int dy = -sheet.radius; dy <= sheet.radius; ++dy)
            for (int dx = -sheet.radius; dx <= sheet.radius; ++dx) set(c.x + dx, c.y + dy, grey);
    }
};

constexpr int kA4 = 1131;  // an A4 page 800 wide

}  // namespace

TEST(OMRSheetGeometry, PlacesOfTheReader) {
    // 800 × 1131: band 316 … 995 (679 rows).
    const auto five = OMRSheetGeometry::of(kA4, 5);  // 3 rows per column of 226.33
    EXPECT_EQ(five.top, 316);
    EXPECT_EQ(five.bottom, 995);
    EXPECT_EQ(five.rowsPerColumn, 3);
    EXPECT_EQ(five.radius, 40);
    EXPECT_EQ(five.centre(0, 0).x, 128);
    EXPECT_EQ(five.centre(0, 0).y, 429);
    EXPECT_EQ(five.centre(2, 3).x, 320);
    EXPECT_EQ(five.centre(2, 3).y, 881);
    EXPECT_EQ(five.centre(3, 0).x, 480);  // question 4 heads the right column
    EXPECT_EQ(five.centre(3, 0).y, 429);
    EXPECT_EQ(five.centre(4, 3).x, 672);
    EXPECT_EQ(five.centre(4, 3).y, 655);

    const auto thirty = OMRSheetGeometry::of(kA4, 30);  // 15 rows of 45.27
    EXPECT_EQ(thirty.radius, 8);
    EXPECT_EQ(thirty.centre(15, 1).x, 544);
    EXPECT_EQ(thirty.centre(15, 1).y, 338);
    EXPECT_EQ(thirty.centre(14, 0).y, 972);

    EXPECT_EQ(OMRSheetGeometry::of(kA4, 1).radius, 122);  // one row fills the band
    EXPECT_EQ(OMRSheetGeometry::of(300, 30).radius, 3);   // trunc(0.18 × 12) = 2 is raised to 3
}

TEST(OMRImageAnalyzer, ReadsEachLetterAndNothingOnABlankPage) {
    for (int n : {5, 30}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(OMRImageAnalyzer::detect(Page(kA4).image, n), OMRAnswers{});
        for (int option = 0; option < 4; ++option) {
            SCOPED_TRACE(option);
            Page page(kA4);
            page.mark(n, 2, option);
            EXPECT_EQ(OMRImageAnalyzer::detect(page.image, n), (OMRAnswers{{2, option}}));
        }
    }
}

// The left column holds the first ceil(n ÷ 2) questions, the right one the rest, each dividing the
// band into its rows. Marks painted at the places worked out by hand, not by the geometry.
TEST(OMRImageAnalyzer, ColumnsAndRows) {
    struct Mark { int x, y; };
    struct Case { int n; std::vector<Mark> marks; OMRAnswers expected; };
    const Case cases[] = {
        // n = 5: rows at 429, 655, 881; questions 0–2 left, 3–4 right; the last right row stays empty.
        {5, {{256, 429}, {128, 655}, {320, 881}, {608, 429}, {544, 655}}, {{0, 2}, {1, 0}, {2, 3}, {3, 2}, {4, 1}}},
        {5, {{672, 881}}, {}},
        // n = 30: key 15 heads the right column (row 0 at 338), key 29 ends it (972).
        {30, {{544, 338}}, {{15, 1}}},
        {30, {{672, 972}, {128, 972}}, {{29, 3}, {14, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        Page page(kA4);
        for (const Mark& m : c.marks) page.disc(m.x, m.y, 12, 20);
        EXPECT_EQ(OMRImageAnalyzer::detect(page.image, c.n), c.expected);
    }
}

// With one or two questions a row is the whole band and the disc's radius 122 spans all four bubbles
// (64 apart): a mark of bubble size darkens them all alike and nothing is read.
TEST(OMRImageAnalyzer, OneRowPerColumnBlendsTheRow) {
    for (int n : {1, 2}) {
        SCOPED_TRACE(n);
        Page page(kA4);
        for (int q = 0; q < n; ++q) {
            const auto c = OMRSheetGeometry::of(kA4, n).centre(q, 0);
            page.disc(c.x, c.y, 24, 0);
        }
        EXPECT_EQ(OMRImageAnalyzer::detect(page.image, n), OMRAnswers{});
    }
}

TEST(OMRImageAnalyzer, DarknessAndGap) {
    struct Case { const char* name; int paper; std::array<int, 4> bubbles; OMRAnswers expected; };
    const Case cases[] = {
        {"equal dark marks give the earlier letter", 255, {255, 40, 255, 40}, {{3, 1}}},
        {"A and C equal", 255, {40, 255, 40, 255}, {{3, 0}}},
        {"a double mark of A and D", 255, {30, 255, 255, 30}, {{3, 0}}},
        // Page mean 250 (threshold 230): 240 is not dark enough, but 14 levels above the next.
        {"faint A by its gap", 250, {240, 254, 255, 255}, {{3, 0}}},
        {"a gap of 12 is not enough", 250, {240, 252, 255, 255}, {}},
        // 242 and 254 are exactly 12 apart in single precision (240 is 240.000015).
        {"an exact gap of 12 is not enough", 250, {255, 242, 254, 255}, {}},
        {"a gap of 13 is", 250, {255, 241, 254, 255}, {{3, 1}}},
        {"a faint mark alone on white paper", 255, {255, 255, 230, 255}, {{3, 2}}},
        {"an even light grey row", 255, {240, 240, 240, 240}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Page page(kA4, 800, static_cast<std::uint8_t>(c.paper));
        for (int j = 0; j < 4; ++j) page.square(30, 3, j, static_cast<std::uint8_t>(c.bubbles[j]));
        EXPECT_EQ(OMRImageAnalyzer::detect(page.image, 30), c.expected);
    }
}

// On an 800 × 300 page thirty questions leave rows of 12 pixels: trunc(0.18 × 12) = 2 is raised to 3.
// A ring just outside radius 2 is inside the disc; one just outside radius 3 is not.
TEST(OMRImageAnalyzer, SmallPageReadsDiscsOfRadiusThree) {
    const auto c = OMRSheetGeometry::of(300, 30).centre(0, 1);
    struct Case { double inner, outer; OMRAnswers expected; };
    const Case cases[] = {{-1, 3, {{0, 1}}}, {2.01, 3, {{0, 1}}}, {3.01, 4.5, {}}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.inner);
        Page page(300);
        page.ring(c.x, c.y, k.inner, k.outer, 0);
        EXPECT_EQ(OMRImageAnalyzer::detect(page.image, 30), k.expected);
    }
}

// An 800 × 4 page: the band is rows 1 to 3, the row centre 2 and the disc of radius 3 reaches past the
// top and bottom. Only pixels on the page count: the blank page reads nothing.
TEST(OMRImageAnalyzer, DiscsPastTheEdgeCountOnlyThePage) {
    EXPECT_EQ(OMRImageAnalyzer::detect(Page(4).image, 1), OMRAnswers{});
    EXPECT_EQ(OMRImageAnalyzer::detect(Page(4).image, 2), OMRAnswers{});
    Page page(4);
    for (int y = 0; y < 4; ++y)
        for (int x = 125; x <= 131; ++x) page.set(x, y, 0);
    EXPECT_EQ(OMRImageAnalyzer::detect(page.image, 1), (OMRAnswers{{0, 0}}));
    // One question on a page of the largest height: discs of radius 345 cross the left edge.
    EXPECT_EQ(OMRImageAnalyzer::detect(Page(OMRImageAnalyzer::kMaxPageHeight).image, 1), OMRAnswers{});
}

TEST(OMRImageAnalyzer, NothingToReadGivesAnEmptyMap) {
    Page marked(kA4);
    marked.mark(5, 0, 0);
    ui::Rgba8Image noWidth = ui::Rgba8Image::filled(800, 10);
    noWidth.width = 0;
    ui::Rgba8Image shortBuffer = marked.image;
    shortBuffer.bytes.resize(shortBuffer.bytes.size() - 1);
    struct Case { const char* name; ui::Rgba8Image image; int n; };
    const Case cases[] = {
        {"no questions", marked.image, 0},
        {"a negative count", marked.image, -3},
        {"no picture", ui::Rgba8Image{}, 5},
        {"zero width", noWidth, 5},
        {"zero height", ui::Rgba8Image{800, 0, 3200, {}}, 5},
        {"a buffer short of its last pixel", shortBuffer, 5},
        // Both within the decoder's limits: working pages of 6.4 million rows and of none.
        {"a 1 × 8000 strip", ui::Rgba8Image::filled(1, 8000, 0), 5},
        {"a page scaled below one row", ui::Rgba8Image::filled(8000, 9, 0), 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OMRImageAnalyzer::detect(c.image, c.n), OMRAnswers{});
    }
    EXPECT_EQ(OMRImageAnalyzer::detect(marked.image, 5), (OMRAnswers{{0, 0}}));
}

// Other widths are scaled to 800 first: the same sheet twice as large, or half as large, reads the
// same; padding at the end of each row is not part of the page.
TEST(OMRImageAnalyzer, ScaledAndPaddedPagesReadTheSame) {
    Page page(kA4);
    const OMRAnswers expected{{0, 3}, {7, 0}, {16, 2}, {29, 1}};
    for (const auto& [q, option] : expected) page.mark(30, q, option);
    ASSERT_EQ(OMRImageAnalyzer::detect(page.image, 30), expected);

    auto scaled = [&](double factor) {
        const int w = static_cast<int>(800 * factor), h = static_cast<int>(kA4 * factor);
        ui::Rgba8Image out = ui::Rgba8Image::filled(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                std::copy_n(page.image.pixel(static_cast<int>(x / factor), static_cast<int>(y / factor)), 4, out.pixel(x, y));
        return out;
    };
    EXPECT_EQ(OMRImageAnalyzer::detect(scaled(2), 30), expected);
    EXPECT_EQ(OMRImageAnalyzer::detect(scaled(0.5), 30), expected);

    ui::Rgba8Image padded;
    padded.width = 800;
    padded.height = kA4;
    padded.stride = 3300;
    padded.bytes.assign(padded.stride * kA4, 0);  // black padding
    for (int y = 0; y < kA4; ++y) std::copy_n(page.image.pixel(0, y), 3200, padded.pixel(0, y));
    EXPECT_EQ(OMRImageAnalyzer::detect(padded, 30), expected);
}

TEST(OMRAnswers, TapTogglesOrMoves) {
    OMRAnswers answers{{0, 2}, {3, 1}};
    toggleAnswer(answers, 0, 2);  // the chosen bubble: cleared
    EXPECT_EQ(answers, (OMRAnswers{{3, 1}}));
    toggleAnswer(answers, 3, 0);  // another bubble of the question: moved, still one entry
    EXPECT_EQ(answers, (OMRAnswers{{3, 0}}));
    toggleAnswer(answers, 5, 3);  // an unanswered question: set
    EXPECT_EQ(answers, (OMRAnswers{{3, 0}, {5, 3}}));
}
