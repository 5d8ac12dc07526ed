/*
 * Turns a page height and question count into the answer band, rows and disc radius, and a
 * question and option into a pixel centre on the working page.
 */
#include "exam/OMRSheetGeometry.h"

#include <algorithm>

namespace velmarin {

OMRSheetGeometry OMRSheetGeometry::of(int pageHeight, int questionCount) {
    OMRSheetGeometry g;
    g.top = static_cast<int>(0.28 * pageHeight);
    g.bottom = static_cast<int>(0.88 * pageHeight);
    g.rowsPerColumn = questionCount / 2 + questionCount % 2;
    // Worked example: height 1000 with 10 questions gives a band from 280 to 880, 5 rows of 120,
    // radius trunc(21.6) = 21 and an outline of 24.
    g.rowHeight = static_cast<double>(g.bottom - g.top) / static_cast<double>(std::max(g.rowsPerColumn, 1));
    g.radius = static_cast<int>(0.18 * g.rowHeight);
    if (g.radius < 4) g.radius = 3;
    return g;
}

double OMRSheetGeometry::outlineRadius() const { return std::clamp(radius + 3.0, 5.0, 26.0); }

OMRSheetGeometry::Point OMRSheetGeometry::centre(int question, int option) const {
    const bool left = question < rowsPerColumn;
    const int x0 = left ? 64 : 416;
    const int row = left ? question : question - rowsPerColumn;
    // With those numbers, question 6, option 2 lies in the right column's row 1, at (608, 460).
    return {x0 + 64 * (option + 1), static_cast<int>(top + rowHeight * row + rowHeight / 2)};
}

}  // namespace velmarin
