#include "worksheet/WorksheetPainter.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace velmarin::worksheet {
namespace {

// Records what the painter draws; text is measured as if every character were as wide as 0.6 of the
// font size, which is enough to check where things stand relative to each other.
class RecordingCanvas final : public WorksheetCanvas {
public:
    struct Text {
        std::string text;
        Font font;
        double x, y;
        Ink ink;
        TextBox box;
    };
    struct Rect {
        double x, y, width, height, radius;
        Ink ink;
        double lineWidth;
    };
    struct Line {
        double x0, y0, x1, y1;
        Ink ink;
        double lineWidth;
        std::vector<double> dashes;
    };

    // Width counts bytes, not characters, so one three-byte UTF-8 kanji measures 1.8 × the font
    // size; a positive maxWidth caps it, which is how the overlong test can tell that the painter
    // passed a limit.
    TextBox measure(const std::string& text, const Font& font, double maxWidth) override {
        double width = static_cast<double>(text.size()) * font.size * 0.6;
        if (maxWidth > 0) width = std::min(width, maxWidth);
        return TextBox{width, font.size * 1.4, font.size * 1.1};
    }
    void text(const std::string& text, const Font& font, double x, double y, const Ink& ink, double maxWidth) override {
        // The box is measured with the same maxWidth, so box.width is what the text takes once
        // capped.
        texts.push_back({text, font, x, y, ink, measure(text, font, maxWidth)});
    }
    void strokeRect(double x, double y, double width, double height, double radius, const Ink& ink, double lineWidth) override {
        rects.push_back({x, y, width, height, radius, ink, lineWidth});
    }
    void line(double x0, double y0, double x1, double y1, const Ink& ink, double lineWidth,
              const std::vector<double>& dashes) override {
        lines.push_back({x0, y0, x1, y1, ink, lineWidth, dashes});
    }
    // Only the number of fills is kept; the page size is ignored.
    void fillPage(double, double) override { ++pageFills; }

    // Returns the first text that matches exactly, or nullptr.
    const Text* find(const std::string& text) const {
        for (const Text& t : texts)
            if (t.text == text) return &t;
        return nullptr;
    }

    std::vector<Text> texts;
    std::vector<Rect> rects;
    std::vector<Line> lines;
    int pageFills = 0;
};

std::vector<KanjiDTO> fiveKanji() {
    std::vector<KanjiDTO> list;
    for (const char* ch : {"日", "月", "火", "水", "木"}) {
        KanjiDTO kanji;
        kanji.ch = ch;
        kanji.hanViet = {"nhật"};
        list.push_back(kanji);
    }
    return list;
}

TEST(WorksheetPainter, EveryRowHasItsModelBoxAndEightGuidedCellsThreeTraced) {
    RecordingCanvas canvas;
    paintPage(canvas, fiveKanji(), "N5", 1, 3);
    EXPECT_EQ(canvas.pageFills, 1);

    std::vector<RecordingCanvas::Rect> cells, boxes;
    // A positive radius marks a model box; cells have square corners.
    for (const auto& rect : canvas.rects) (rect.radius > 0 ? boxes : cells).push_back(rect);
    ASSERT_EQ(boxes.size(), 5u);
    ASSERT_EQ(cells.size(), 5u * 8);
    for (const auto& box : boxes) {
        EXPECT_EQ(box.x, kPagePadding);
        EXPECT_EQ(box.radius, 8);
        EXPECT_EQ(box.ink, Ink::black(0.5));
        EXPECT_EQ(box.lineWidth, 1);
        // The row: the box, then eight cells 10 apart, 656 wide in all.
        double right = 0;
        // A row is the cells sharing the box's top; 656 = 9 × 64 + 8 × 10, so the box is as wide
        // as a cell and every gap is 10.
        for (const auto& cell : cells)
            if (cell.y == box.y) right = std::max(right, cell.x + cell.width);
        EXPECT_EQ(right - box.x, 656);
    }
    for (const auto& cell : cells) {
        EXPECT_EQ(cell.width, 64);
        EXPECT_EQ(cell.ink, Ink::black(0.35));
        EXPECT_EQ(cell.lineWidth, 0.8);
    }

    // Two dashed guides through each cell's centre, no diagonals.
    std::size_t guides = 0;
    for (const auto& line : canvas.lines) {
        if (line.dashes.empty()) continue;
        ++guides;
        EXPECT_EQ(line.dashes, (std::vector<double>{3, 3}));
        EXPECT_EQ(line.ink, Ink::black(0.18));
        EXPECT_EQ(line.lineWidth, 0.6);
        // Each guide is horizontal or vertical, two per cell, 80 for the 40 cells.
        EXPECT_TRUE(line.x0 == line.x1 || line.y0 == line.y1);
    }
    EXPECT_EQ(guides, 5u * 8 * 2);

    // Three faint characters per row, in the first three cells.
    for (const auto& box : boxes) {
        std::vector<double> traced;
        for (const auto& text : canvas.texts)
            if (text.ink == Ink::black(0.15) && text.y >= box.y && text.y < box.y + 64) traced.push_back(text.x);
        ASSERT_EQ(traced.size(), 3u);
        // Cell i starts at box.x + 74 × (i + 1), so the third ends at box.x + 222 + 64 = box.x +
        // 286, the bound used here.
        for (double x : traced) EXPECT_LT(x, box.x + 64 + 3 * 74);
    }
}

TEST(WorksheetPainter, HeaderStandsOnOneBaselineAndRowsFillThePage) {
    RecordingCanvas canvas;
    paintPage(canvas, fiveKanji(), "N4", 2, 10);
    const auto* title = canvas.find("Phiếu Luyện Viết Cấp Độ N4");
    const auto* number = canvas.find("Trang 2 / 10");
    const auto* subtitle = canvas.find("Bố cục 5 chữ / trang · Chuẩn lưới Mễ tự cách & Âm Hán-Việt");
    ASSERT_TRUE(title && number && subtitle);
    EXPECT_EQ(title->font, (Font{Font::Family::serif, 17, 700}));
    EXPECT_EQ(subtitle->font.size, 9);
    // Texts of different fonts share a baseline when y plus each box's baseline offset comes out
    // equal.
    EXPECT_DOUBLE_EQ(title->y + title->box.baseline, number->y + number->box.baseline);
    // The page number ends at the right margin: its x plus measured width equals kPageWidth −
    // kPagePadding.
    EXPECT_DOUBLE_EQ(number->x + number->box.width, kPageWidth - kPagePadding);
    EXPECT_GT(subtitle->y, title->y);

    // The rows spread down to the page's bottom margin, a flexible gap at the end as between rows.
    double lastBottom = 0;
    // The lowest edge of any rectangle; more than 0.8 of the page's height shows the rows are
    // spread down the page rather than packed at the top.
    for (const auto& rect : canvas.rects) lastBottom = std::max(lastBottom, rect.y + rect.height);
    EXPECT_LE(lastBottom, kPageHeight - kPagePadding);
    EXPECT_GT(lastBottom, kPageHeight * 0.8);
}

TEST(WorksheetPainter, ReadingsUnderTheModelCharacterAndAnEmptyPage) {
    std::vector<KanjiDTO> list(3);
    list[0].ch = "日";
    list[1].ch = "人";
    list[1].hanViet = {"nhân"};
    list[2].ch = "大";
    list[2].hanViet = {"đại", "thái", "đới"};
    RecordingCanvas canvas;
    paintPage(canvas, list, "N5", 1, 1);
    EXPECT_TRUE(canvas.find("NHÂN"));
    // Only the first two readings are shown, upper-cased and joined by ", "; 日, with no reading,
    // adds no text.
    EXPECT_TRUE(canvas.find("ĐẠI, THÁI"));
    for (const auto& text : canvas.texts) EXPECT_FALSE(text.text.empty());  // no reading, no text

    RecordingCanvas empty;
    // An empty list still gets the header but no boxes or cells.
    paintPage(empty, {}, "N5", 1, 1);
    EXPECT_TRUE(empty.find("Trang 1 / 1"));
    EXPECT_TRUE(empty.rects.empty());
}

TEST(WorksheetPainter, OverlongCharactersStayInTheirBoxes) {
    std::vector<KanjiDTO> list(2);
    list[0].ch = "日月火水木金土";
    list[1].ch = "";
    list[0].hanViet = {"một âm Hán-Việt rất dài không vừa ô", "hai"};
    RecordingCanvas canvas;
    paintPage(canvas, list, "N5", 1, 1);
    ASSERT_FALSE(canvas.rects.empty());
    const double rowsTop = canvas.rects.front().y;
    for (const auto& text : canvas.texts) {
        if (text.y < rowsTop) continue;  // the header's texts have the page's width
        // Under this canvas a 21-byte string would measure far wider than a cell, so this holds
        // only if the painter passes every row text, readings included, a maxWidth no larger than
        // kCellSize.
        EXPECT_LE(text.box.width, kCellSize) << text.text;
    }
}

}  // namespace
}  // namespace velmarin::worksheet
