/*
 * Draws worksheet pages on a cairo context, reusing one Pango layout for every text call.
 * layoutFor reconfigures that layout's font, width and text each time. measure and text then read
 * its logical extents, converting Pango units back to page units by dividing by PANGO_SCALE. Each
 * drawing call saves and restores the cairo state, so ink, line width and dashes never carry over
 * to the next call. The layout is owned and released by this object; the context is not released
 * here.
 */
#include "worksheet/CairoCanvas.h"

#include <cmath>
#include <memory>

namespace velmarin::worksheet {

namespace {

// Text measured in points rather than the screen's 96 dpi: a page unit is a point of the PDF.
constexpr double kResolution = 72;

// Any family other than serif gets the sans face.
const char* familyName(Font::Family family) {
    return family == Font::Family::serif ? "Noto Serif CJK JP" : "Noto Sans CJK JP";
}


}  // namespace

CairoCanvas::CairoCanvas(const platform::DrawingLibraries& draw, cairo_t* context)
    : draw_(draw), context_(context), layout_(draw_.pango_cairo_create_layout(context)) {
    draw_.pango_cairo_context_set_resolution(draw_.pango_layout_get_context(layout_), kResolution);
    // Single-paragraph mode keeps every text on one line instead of breaking it at newlines.
    draw_.pango_layout_set_single_paragraph_mode(layout_, TRUE);
    // Hinting snaps glyphs to device pixels, which a page scaled for preview or printed does not have.
    cairo_font_options_t* options = draw_.cairo_font_options_create();
    draw_.cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    draw_.cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    draw_.pango_cairo_context_set_font_options(draw_.pango_layout_get_context(layout_), options);
    draw_.cairo_font_options_destroy(options);
    // Needed so the new resolution and font options take effect on the layout.
    draw_.pango_layout_context_changed(layout_);
}

// Only the layout is released; the cairo context is left to whoever made it.
CairoCanvas::~CairoCanvas() { g_object_unref(layout_); }

void CairoCanvas::setInk(const Ink& ink) { draw_.cairo_set_source_rgba(context_, ink.red, ink.green, ink.blue, ink.alpha); }

PangoLayout* CairoCanvas::layoutFor(const std::string& text, const Font& font, double maxWidth) {
    // The deleter frees the description on every return from this method.
    std::unique_ptr<PangoFontDescription, decltype(draw_.pango_font_description_free)> description(
        draw_.pango_font_description_new(), draw_.pango_font_description_free);
    draw_.pango_font_description_set_family(description.get(), familyName(font.family));
    // Page units times PANGO_SCALE: a 12-unit font becomes 12 × 1024 = 12288.
    draw_.pango_font_description_set_absolute_size(description.get(), font.size * PANGO_SCALE);
    draw_.pango_font_description_set_weight(description.get(), static_cast<PangoWeight>(font.weight));
    draw_.pango_layout_set_font_description(layout_, description.get());
    // -1 means no width limit. A maxWidth of 100.4 becomes lround(102809.6) = 102810, and text
    // longer than that ends in an ellipsis.
    draw_.pango_layout_set_width(layout_, maxWidth > 0 ? static_cast<int>(std::lround(maxWidth * PANGO_SCALE)) : -1);
    draw_.pango_layout_set_ellipsize(layout_, maxWidth > 0 ? PANGO_ELLIPSIZE_END : PANGO_ELLIPSIZE_NONE);
    // The length is passed explicitly, so the text needs no terminator.
    draw_.pango_layout_set_text(layout_, text.data(), static_cast<int>(text.size()));
    return layout_;
}

TextBox CairoCanvas::measure(const std::string& text, const Font& font, double maxWidth) {
    PangoLayout* layout = layoutFor(text, font, maxWidth);
    PangoRectangle logical{};
    draw_.pango_layout_get_extents(layout, nullptr, &logical);
    // The baseline is measured from the layout's top, in page units like the width and height.
    return TextBox{static_cast<double>(logical.width) / PANGO_SCALE, static_cast<double>(logical.height) / PANGO_SCALE,
                   static_cast<double>(draw_.pango_layout_get_baseline(layout)) / PANGO_SCALE};
}

void CairoCanvas::text(const std::string& text, const Font& font, double x, double y, const Ink& ink, double maxWidth) {
    PangoLayout* layout = layoutFor(text, font, maxWidth);
    PangoRectangle logical{};
    draw_.pango_layout_get_extents(layout, nullptr, &logical);
    draw_.cairo_save(context_);
    setInk(ink);
    // A layout given a width places its line inside it; the caller placed the line's own box.
    draw_.cairo_move_to(context_, x - static_cast<double>(logical.x) / PANGO_SCALE, y);
    draw_.pango_cairo_show_layout(context_, layout);
    draw_.cairo_restore(context_);
}

void CairoCanvas::strokeRect(double x, double y, double width, double height, double radius, const Ink& ink,
                             double lineWidth) {
    draw_.cairo_save(context_);
    draw_.cairo_new_path(context_);
    if (radius > 0) {
        // The radius is clamped to half the shorter side: a 40 × 10 box with radius 8 gets r = 5.
        const double r = std::min(radius, std::min(width, height) / 2);
        constexpr double kQuarter = M_PI / 2;
        // Corners run clockwise from the top right; each arc joins the previous one's end with a
        // straight edge.
        draw_.cairo_arc(context_, x + width - r, y + r, r, -kQuarter, 0);
        draw_.cairo_arc(context_, x + width - r, y + height - r, r, 0, kQuarter);
        draw_.cairo_arc(context_, x + r, y + height - r, r, kQuarter, 2 * kQuarter);
        draw_.cairo_arc(context_, x + r, y + r, r, 2 * kQuarter, 3 * kQuarter);
        draw_.cairo_close_path(context_);
    } else {
        draw_.cairo_rectangle(context_, x, y, width, height);
    }
    setInk(ink);
    draw_.cairo_set_line_width(context_, lineWidth);
    draw_.cairo_stroke(context_);
    draw_.cairo_restore(context_);
}

void CairoCanvas::line(double x0, double y0, double x1, double y1, const Ink& ink, double lineWidth,
                       const std::vector<double>& dashes) {
    draw_.cairo_save(context_);
    draw_.cairo_new_path(context_);
    draw_.cairo_move_to(context_, x0, y0);
    draw_.cairo_line_to(context_, x1, y1);
    setInk(ink);
    draw_.cairo_set_line_width(context_, lineWidth);
    // The dash pattern starts at offset 0, and cairo_restore clears it again afterwards.
    if (!dashes.empty()) draw_.cairo_set_dash(context_, dashes.data(), static_cast<int>(dashes.size()), 0);
    draw_.cairo_stroke(context_);
    draw_.cairo_restore(context_);
}

void CairoCanvas::fillPage(double width, double height) {
    draw_.cairo_save(context_);
    // Opaque white from the origin, regardless of any ink set earlier.
    draw_.cairo_set_source_rgb(context_, 1, 1, 1);
    draw_.cairo_rectangle(context_, 0, 0, width, height);
    draw_.cairo_fill(context_);
    draw_.cairo_restore(context_);
}

}  // namespace velmarin::worksheet
