#pragma once
// OMRSheetGeometry: where the bubble reader looks on a paper answer sheet, in pixels of the 800-wide
// working page. The answer band runs from 28 % to 88 % of the page height; the first ceil(n ÷ 2)
// questions run down the left column (x0 = 64), the rest down the right one (x0 = 416), each column
// dividing the band into equal rows; option j (0 = A … 3 = D) sits at x0 + 64 × (j + 1) on its row's
// centre. Every position and the disc radius are truncated toward zero, as the reader reads them; the
// answer-sheet tool prints its bubbles at these same places, each outlined by a circle of
// outlineRadius() (just outside the disc read), by which a page is known to be a sheet.
// Thread safety: a value.

namespace velmarin {

struct OMRSheetGeometry {
    static constexpr int kPageWidth = 800;
    static constexpr int kOptions = 4;

    int top = 0, bottom = 0;  // the answer band, in rows of the page
    int rowsPerColumn = 0;    // ceil(questionCount ÷ 2)
    double rowHeight = 0;     // band height ÷ max(rows, 1)
    int radius = 3;           // trunc(0.18 × rowHeight), 3 when that is under 4

    static OMRSheetGeometry of(int pageHeight, int questionCount);

    struct Point {
        int x = 0, y = 0;
    };
    // The centre of option `option` (0-based) of question `question` (0-based).
    Point centre(int question, int option) const;
    // The printed outline's radius: 3 beyond the disc read, at least 5 and at most 26 (the bubbles are
    // 64 apart).
    double outlineRadius() const;
};

}  // namespace velmarin
