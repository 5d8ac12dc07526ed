/*
 * Lays out and draws one worksheet page, in page units, on any WorksheetCanvas. paintPage fills
 * the page with white, draws the header through paintHeader, then draws one row per kanji. Each
 * row is a model box followed by kCellsPerRow practice cells, and the first kTracedCells cells
 * show the character faintly for tracing. Every text is measured on the canvas before it is
 * placed, so the layout follows the fonts that the canvas resolves.
 */
#include "worksheet/WorksheetPainter.h"

#include <algorithm>

#include "worksheet/Worksheet.h"

namespace velmarin::worksheet {

namespace {

constexpr double kStackSpacing = 14;
constexpr double kRowSpacerMinimum = 10;
constexpr double kRowSpacing = 10;
constexpr double kHeaderBottomPadding = 6;
constexpr double kLineSpacing = 2;

// The platform's secondary text and separator greys, as they look on white.
constexpr Ink kSecondary{60.0 / 255, 60.0 / 255, 67.0 / 255, 0.6};
constexpr Ink kSeparator{60.0 / 255, 60.0 / 255, 67.0 / 255, 0.29};

const Font kTitleFont{Font::Family::serif, 17, 700};
const Font kSubtitleFont{Font::Family::sans, 9, 400};
const Font kNumberFont{Font::Family::serif, 11, 400};
const Font kModelFont{Font::Family::serif, 34, 500};
const Font kReadingFont{Font::Family::sans, 9, 600};
const Font kTraceFont{Font::Family::serif, 30, 400};

// Draws the header from the page's top-left content corner; answers its height, padding included.
double paintHeader(WorksheetCanvas& canvas, const std::string& level, std::int64_t page, std::int64_t total) {
    const double left = kPagePadding;
    const double right = kPageWidth - kPagePadding;
    const double top = kPagePadding;
    const std::string title = pageTitle(level);
    const std::string number = pageNumber(page, total);
    const TextBox titleBox = canvas.measure(title, kTitleFont);
    const TextBox subtitleBox = canvas.measure(kPageSubtitle, kSubtitleFont);
    const TextBox numberBox = canvas.measure(number, kNumberFont);

    // The title and the page number stand on one baseline.
    const double baseline = top + std::max(titleBox.baseline, numberBox.baseline);
    // With a title baseline of 14 and a number baseline of 9, the shared baseline lies 14 below
    // the top, so the title starts at the top and the number starts 5 lower.
    const double titleTop = baseline - titleBox.baseline;
    const double subtitleTop = titleTop + titleBox.height + kLineSpacing;
    const double numberTop = baseline - numberBox.baseline;
    canvas.text(title, kTitleFont, left, titleTop, Ink::black());
    canvas.text(kPageSubtitle, kSubtitleFont, left, subtitleTop, kSecondary);
    canvas.text(number, kNumberFont, right - numberBox.width, numberTop, Ink::black());

    // The header ends under whichever of the subtitle and the page number reaches lower.
    const double bottom = std::max(subtitleTop + subtitleBox.height, numberTop + numberBox.height) + kHeaderBottomPadding;
    // A stroke 1 wide, centred half a unit above bottom, covers the band from bottom - 1 to
    // bottom, inside the header's height.
    canvas.line(left, bottom - 0.5, right, bottom - 0.5, kSeparator, 1);
    return bottom - top;
}

void paintCentred(WorksheetCanvas& canvas, const std::string& text, const Font& font, double x, double y,
                  double size, const Ink& ink) {
    // Measuring with size as the width limit gives the box of the text as it will be cut.
    const TextBox box = canvas.measure(text, font, size);
    canvas.text(text, font, x + (size - box.width) / 2, y + (size - box.height) / 2, ink, size);
}

void paintModelBox(WorksheetCanvas& canvas, const KanjiDTO& kanji, double x, double y) {
    const std::string reading = hanVietLine(kanji);
    const TextBox character = canvas.measure(kanji.ch, kModelFont, kCellSize);
    const TextBox readingBox = canvas.measure(reading, kReadingFont, kCellSize);
    // An empty reading keeps its line, so every row's character stands at the same height.
    const double readingHeight = reading.empty() ? canvas.measure(" ", kReadingFont).height : readingBox.height;
    // The character, the gap and the reading are stacked, and the stack is centred in the cell: a
    // character 40 high and a reading 11 high start (64 - 53) / 2 = 5.5 below y.
    const double stackTop = y + (kCellSize - (character.height + kLineSpacing + readingHeight)) / 2;
    canvas.text(kanji.ch, kModelFont, x + (kCellSize - character.width) / 2, stackTop, Ink::black(), kCellSize);
    if (!reading.empty())
        canvas.text(reading, kReadingFont, x + (kCellSize - readingBox.width) / 2,
                    stackTop + character.height + kLineSpacing, kSecondary, kCellSize);
    canvas.strokeRect(x, y, kCellSize, kCellSize, 8, Ink::black(0.5), 1);
}

void paintCell(WorksheetCanvas& canvas, const KanjiDTO& kanji, int index, double x, double y) {
    static const std::vector<double> kDashes{3, 3};
    const double middle = kCellSize / 2;
    canvas.line(x, y + middle, x + kCellSize, y + middle, Ink::black(0.18), 0.6, kDashes);
    canvas.line(x + middle, y, x + middle, y + kCellSize, Ink::black(0.18), 0.6, kDashes);
    if (index < kTracedCells) paintCentred(canvas, kanji.ch, kTraceFont, x, y, kCellSize, Ink::black(0.15));
    // The outline is drawn last, so it lies over the guides and the traced character.
    canvas.strokeRect(x, y, kCellSize, kCellSize, 0, Ink::black(0.35), 0.8);
}

void paintRow(WorksheetCanvas& canvas, const KanjiDTO& kanji, double y) {
    double x = kPagePadding;
    paintModelBox(canvas, kanji, x, y);
    for (int index = 0; index < kCellsPerRow; ++index) {
        // Each cell starts kCellSize + kRowSpacing = 74 to the right of the previous one. The
        // eighth cell starts at 22 + 8 × 74 = 614 and ends at 678, inside the right padding at
        // 772.
        x += kCellSize + kRowSpacing;
        paintCell(canvas, kanji, index, x, y);
    }
}

}  // namespace

void paintPage(WorksheetCanvas& canvas, const std::vector<KanjiDTO>& kanjis, const std::string& level,
               std::int64_t page, std::int64_t total) {
    canvas.fillPage(kPageWidth, kPageHeight);
    const double headerHeight = paintHeader(canvas, level, page, total);
    if (kanjis.empty()) return;

    // The stack holds the header, the rows, a spacer before every row but the first and one at the end;
    // the spacers share what the rows and the stack's gaps leave of the page, none below its minimum.
    const auto rows = static_cast<double>(kanjis.size());
    // Five rows give 1 + 5 + 4 + 1 = 11 children, so there are 10 stack gaps.
    const double children = 1 + rows + (rows - 1) + 1;
    const double content = kPageHeight - 2 * kPagePadding;
    const double free = content - headerHeight - rows * kCellSize - (children - 1) * kStackSpacing;
    // There are as many spacers as rows. With a header 50 high and five rows, free = 1079 - 50 -
    // 320 - 140 = 569, so each spacer is 113.8. A single row gets free = 937, all of it in the
    // trailing spacer, so the row sits right under the header.
    const double share = free / rows;
    const double between = share >= kRowSpacerMinimum ? share : kRowSpacerMinimum;

    double y = kPagePadding + headerHeight + kStackSpacing;
    for (std::size_t index = 0; index < kanjis.size(); ++index) {
        // Between rows there is a stack gap, a spacer, then another gap.
        if (index > 0) y += between + kStackSpacing;
        paintRow(canvas, kanjis[index], y);
        y += kCellSize + kStackSpacing;
    }
}

}  // namespace velmarin::worksheet
