#pragma once
// CairoCanvas: a WorksheetCanvas on a cairo context, text set by Pango with fonts from fontconfig (the
// serif in Noto Serif CJK, so kanji and Vietnamese share one face). On a PDF or SVG surface everything
// stays vector and the fonts are embedded. It draws with the loaded libraries' entries (DrawingLibraries),
// which made its context. One thread at a time, like its cairo context.

#include "system/drawing/DrawingLibraries.h"
#include "worksheet/WorksheetCanvas.h"

namespace velmarin::worksheet {

class CairoCanvas final : public WorksheetCanvas {
public:
    CairoCanvas(const platform::DrawingLibraries& draw, cairo_t* context);
    ~CairoCanvas() override;
    CairoCanvas(const CairoCanvas&) = delete;
    CairoCanvas& operator=(const CairoCanvas&) = delete;

    TextBox measure(const std::string& text, const Font& font, double maxWidth = 0) override;
    void text(const std::string& text, const Font& font, double x, double y, const Ink& ink, double maxWidth = 0) override;
    void strokeRect(double x, double y, double width, double height, double radius, const Ink& ink, double lineWidth) override;
    void line(double x0, double y0, double x1, double y1, const Ink& ink, double lineWidth,
              const std::vector<double>& dashes = {}) override;
    void fillPage(double width, double height) override;

private:
    // The layout of one line, set for `font` and cut to `maxWidth`.
    PangoLayout* layoutFor(const std::string& text, const Font& font, double maxWidth);
    void setInk(const Ink& ink);

    const platform::DrawingLibraries& draw_;
    cairo_t* context_;
    PangoLayout* layout_;
};

}  // namespace velmarin::worksheet
