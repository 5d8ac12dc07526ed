#pragma once
// WorksheetCanvas: what the worksheet painter draws with, in page units (a page is 794 × 1123, y down),
// so one painter serves the preview, the PDF and a recording test. Colours are black or grey at an
// opacity: the pages are black on white in every appearance.
// Thread safety: a canvas belongs to one thread while it draws.

#include <string>
#include <vector>

namespace velmarin::worksheet {

struct Ink {
    double red = 0, green = 0, blue = 0, alpha = 1;
    static Ink black(double alpha = 1) { return Ink{0, 0, 0, alpha}; }
    friend bool operator==(const Ink&, const Ink&) = default;
};

struct Font {
    enum class Family { serif, sans };
    Family family = Family::sans;
    double size = 12;
    int weight = 400;  // 400 regular, 500 medium, 600 semibold, 700 bold
    friend bool operator==(const Font&, const Font&) = default;
};

// A line of text's box: its width, its height and its first baseline measured from its top.
struct TextBox {
    double width = 0;
    double height = 0;
    double baseline = 0;
};

class WorksheetCanvas {
public:
    virtual ~WorksheetCanvas() = default;

    // One line of text; with `maxWidth` above 0, cut with an ellipsis to fit it.
    virtual TextBox measure(const std::string& text, const Font& font, double maxWidth = 0) = 0;
    // Drawn with the top-left of its box at (x, y).
    virtual void text(const std::string& text, const Font& font, double x, double y, const Ink& ink, double maxWidth = 0) = 0;
    // A rectangle's outline (rounded when `radius` is above 0), the stroke centred on the outline.
    virtual void strokeRect(double x, double y, double width, double height, double radius, const Ink& ink,
                            double lineWidth) = 0;
    // A straight line, dashed by `dashes` (on, off, …) when it is not empty.
    virtual void line(double x0, double y0, double x1, double y1, const Ink& ink, double lineWidth,
                      const std::vector<double>& dashes = {}) = 0;
    // The whole page in white, under everything drawn after it.
    virtual void fillPage(double width, double height) = 0;
};

}  // namespace velmarin::worksheet
