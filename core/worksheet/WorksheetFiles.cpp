/*
 * Renders worksheet pages through cairo into PDF or SVG bytes held in memory, and writes the PDF
 * out as one file. Both entry points load the drawing libraries through drawing() and open a
 * stream surface whose write callback, appendBytes, collects all output into a local string. They
 * then hand a painting lambda to paint, which draws on a CairoCanvas, checks the context's status,
 * finishes the surface and checks the surface's status. exportPdf writes bytes only after paint
 * succeeds, so a failed render leaves no file behind.
 */
#include "worksheet/WorksheetFiles.h"

#include <memory>

#include "system/AtomicFile.h"
#include "system/drawing/DrawingLibraries.h"
#include "worksheet/CairoCanvas.h"
#include "worksheet/Worksheet.h"
#include "worksheet/WorksheetPainter.h"

namespace velmarin::worksheet {

namespace fs = std::filesystem;

namespace {

using Draw = platform::DrawingLibraries;
using Surface = std::unique_ptr<cairo_surface_t, decltype(Draw::cairo_surface_destroy)>;
using Context = std::unique_ptr<cairo_t, decltype(Draw::cairo_destroy)>;

// The drawing libraries, or why they cannot be loaded (this process then writes no worksheet).
Expected<const Draw*> drawing() {
    const auto& loaded = Draw::load();
    if (!loaded) return fail("render", "the drawing libraries could not be loaded: " + loaded.error().message);
    return &*loaded;
}

cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    // Each chunk cairo emits is appended to the string passed as the closure; this callback never
    // reports a failure.
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// Paints each page on its own page of the surface, finishes the document and answers cairo's verdict.
template <class PaintPages>
Expected<void> paint(const Draw& draw, cairo_surface_t* surface, PaintPages paintPages) {
    {
        // The inner braces end the context's life before the surface is finished: its status is
        // read and it is released before cairo_surface_finish flushes the document through the
        // stream.
        Context context(draw.cairo_create(surface), draw.cairo_destroy);
        CairoCanvas canvas(draw, context.get());
        paintPages(canvas, context.get());
        if (const cairo_status_t status = draw.cairo_status(context.get()); status != CAIRO_STATUS_SUCCESS)
            return fail("render", std::string("the page could not be drawn: ") + draw.cairo_status_to_string(status));
    }
    draw.cairo_surface_finish(surface);
    if (const cairo_status_t status = draw.cairo_surface_status(surface); status != CAIRO_STATUS_SUCCESS)
        return fail("render", std::string("the document could not be finished: ") + draw.cairo_status_to_string(status));
    return {};
}

}  // namespace

Expected<fs::path> exportPdf(const std::vector<KanjiDTO>& kanjis, const std::string& level, const fs::path& folder) {
    const auto name = pdfFileName(level);
    // The level is checked before the libraries are loaded, so an unknown level fails with "level"
    // even where cairo cannot be loaded.
    if (!name) return fail("level", "the level \"" + level + "\" may not name a worksheet file");
    const auto loaded = drawing();
    if (!loaded) return tl::unexpected(loaded.error());
    const Draw& draw = **loaded;
    std::string bytes;
    // The surface is declared after bytes, so it is destroyed before the string it writes into.
    Surface surface(draw.cairo_pdf_surface_create_for_stream(appendBytes, &bytes, kPageWidth, kPageHeight),
                    draw.cairo_surface_destroy);
    const auto all = pages(kanjis);
    const auto total = static_cast<std::int64_t>(all.size());
    auto drawn = paint(draw, surface.get(), [&](CairoCanvas& canvas, cairo_t* context) {
        for (std::int64_t index = 0; index < total; ++index) {
            // Pages are numbered from 1 here, and cairo_show_page ends each one. With no kanji,
            // pages gives one empty page, so the PDF holds a single page with only its header.
            paintPage(canvas, all[static_cast<std::size_t>(index)], level, index + 1, total);
            draw.cairo_show_page(context);
        }
    });
    if (!drawn) return tl::unexpected(drawn.error());
    const fs::path file = folder / *name;
    if (auto written = platform::writeFileAtomically(file, bytes); !written) return tl::unexpected(written.error());
    return file;
}

Expected<std::string> pageSvg(const std::vector<KanjiDTO>& pageKanjis, const std::string& level, std::int64_t page,
                              std::int64_t total) {
    const auto loaded = drawing();
    if (!loaded) return tl::unexpected(loaded.error());
    const Draw& draw = **loaded;
    std::string bytes;
    Surface surface(draw.cairo_svg_surface_create_for_stream(appendBytes, &bytes, kPageWidth, kPageHeight),
                    draw.cairo_surface_destroy);
    // Gives the SVG document's size in pixels.
    draw.cairo_svg_surface_set_document_unit(surface.get(), CAIRO_SVG_UNIT_PX);
    auto drawn = paint(draw, surface.get(), [&](CairoCanvas& canvas, cairo_t*) { paintPage(canvas, pageKanjis, level, page, total); });
    if (!drawn) return tl::unexpected(drawn.error());
    return bytes;
}

}  // namespace velmarin::worksheet
