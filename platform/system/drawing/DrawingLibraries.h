#pragma once
// DrawingLibraries: the entry points of cairo, Pango and librsvg, from libraries loaded the first time a
// worksheet or a stroke drawing is drawn (SharedLibrary), never at start: together they bring fontconfig,
// FreeType, HarfBuzz, pixman and the X11 client libraries with them, some thirty libraries a start would
// otherwise map and relocate. The entries keep the libraries' own names, so a call reads as the library
// documents it (`drawing.cairo_stroke(context)`).
// load() answers the same entries for the whole process, or why a library or an entry is missing; a
// context or a surface made with these entries is used only with them (or with the same libraries
// linked, which the loader then shares).
// Thread safety: load() from any thread; each call as cairo and Pango allow (one thread per context).

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>
#include <librsvg/rsvg.h>
#include <pango/pangocairo.h>

#include <string>

#include "system/Error.h"

namespace velmarin::platform {

// Each entry with the library that holds it.
#define VELMARIN_DRAWING_ENTRIES(X)                                                                           \
    X(cairo, cairo_arc)                                                                                       \
    X(cairo, cairo_close_path)                                                                                \
    X(cairo, cairo_create)                                                                                    \
    X(cairo, cairo_destroy)                                                                                   \
    X(cairo, cairo_fill)                                                                                      \
    X(cairo, cairo_font_options_create)                                                                       \
    X(cairo, cairo_font_options_destroy)                                                                      \
    X(cairo, cairo_font_options_set_hint_metrics)                                                             \
    X(cairo, cairo_font_options_set_hint_style)                                                               \
    X(cairo, cairo_image_surface_create)                                                                      \
    X(cairo, cairo_line_to)                                                                                   \
    X(cairo, cairo_move_to)                                                                                   \
    X(cairo, cairo_new_path)                                                                                  \
    X(cairo, cairo_pdf_surface_create_for_stream)                                                             \
    X(cairo, cairo_rectangle)                                                                                 \
    X(cairo, cairo_restore)                                                                                   \
    X(cairo, cairo_save)                                                                                      \
    X(cairo, cairo_set_dash)                                                                                  \
    X(cairo, cairo_set_line_width)                                                                            \
    X(cairo, cairo_set_source_rgb)                                                                            \
    X(cairo, cairo_set_source_rgba)                                                                           \
    X(cairo, cairo_show_page)                                                                                 \
    X(cairo, cairo_status)                                                                                    \
    X(cairo, cairo_status_to_string)                                                                          \
    X(cairo, cairo_stroke)                                                                                    \
    X(cairo, cairo_surface_destroy)                                                                           \
    X(cairo, cairo_surface_finish)                                                                            \
    X(cairo, cairo_surface_status)                                                                            \
    X(cairo, cairo_surface_write_to_png_stream)                                                               \
    X(cairo, cairo_svg_surface_create_for_stream)                                                             \
    X(cairo, cairo_svg_surface_set_document_unit)                                                             \
    X(pango, pango_font_description_free)                                                                     \
    X(pango, pango_font_description_new)                                                                      \
    X(pango, pango_font_description_set_absolute_size)                                                        \
    X(pango, pango_font_description_set_family)                                                               \
    X(pango, pango_font_description_set_weight)                                                               \
    X(pango, pango_layout_context_changed)                                                                    \
    X(pango, pango_layout_get_baseline)                                                                       \
    X(pango, pango_layout_get_context)                                                                        \
    X(pango, pango_layout_get_extents)                                                                        \
    X(pango, pango_layout_set_ellipsize)                                                                      \
    X(pango, pango_layout_set_font_description)                                                               \
    X(pango, pango_layout_set_single_paragraph_mode)                                                          \
    X(pango, pango_layout_set_text)                                                                           \
    X(pango, pango_layout_set_width)                                                                          \
    X(pangoCairo, pango_cairo_context_set_font_options)                                                       \
    X(pangoCairo, pango_cairo_context_set_resolution)                                                         \
    X(pangoCairo, pango_cairo_create_layout)                                                                  \
    X(pangoCairo, pango_cairo_show_layout)                                                                    \
    X(rsvg, rsvg_handle_new_from_data)                                                                        \
    X(rsvg, rsvg_handle_render_document)

struct DrawingLibraries {
    // The versioned names the entries are looked up in; a test names a missing one.
    struct Sonames {
        std::string cairo = "libcairo.so.2";
        std::string pango = "libpango-1.0.so.0";
        std::string pangoCairo = "libpangocairo-1.0.so.0";
        std::string rsvg = "librsvg-2.so.2";
    };

#define VELMARIN_DRAWING_MEMBER(library, name) decltype(&::name) name = nullptr;
    VELMARIN_DRAWING_ENTRIES(VELMARIN_DRAWING_MEMBER)
#undef VELMARIN_DRAWING_MEMBER

    // The process's entries, loaded on the first call; a failure (code "missing") names the library or
    // the entry and is answered again on every call.
    static const Expected<DrawingLibraries>& load();
    static Expected<DrawingLibraries> loadFrom(const Sonames& sonames);
};

}  // namespace velmarin::platform
