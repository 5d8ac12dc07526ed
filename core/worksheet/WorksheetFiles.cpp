#include "worksheet/WorksheetFiles.h"

#include <memory>

#include <cairo-pdf.h>
#include <cairo-svg.h>

#include "system/AtomicFile.h"
#include "worksheet/CairoCanvas.h"
#include "worksheet/Worksheet.h"
#include "worksheet/WorksheetPainter.h"

namespace velmarin::worksheet {

namespace fs = std::filesystem;

namespace {

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;
using Context = std::unique_ptr<cairo_t, decltype(&cairo_destroy)>;

cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// Paints each page on its own page of the surface, finishes the document and answers cairo's verdict.
template <class PaintPages>
Expected<void> draw(cairo_surface_t* surface, PaintPages paintPages) {
    {
        Context context(cairo_create(surface), cairo_destroy);
        CairoCanvas canvas(context.get());
        paintPages(canvas, context.get());
        if (const cairo_status_t status = cairo_status(context.get()); status != CAIRO_STATUS_SUCCESS)
            return fail("render", std::string("the page could not be drawn: ") + cairo_status_to_string(status));
    }
    cairo_surface_finish(surface);
    if (const cairo_status_t status = cairo_surface_status(surface); status != CAIRO_STATUS_SUCCESS)
        return fail("render", std::string("the document could not be finished: ") + cairo_status_to_string(status));
    return {};
}

}  // namespace

Expected<fs::path> exportPdf(const std::vector<KanjiDTO>& kanjis, const std::string& level, const fs::path& folder) {
    const auto name = pdfFileName(level);
    if (!name) return fail("level", "the level \"" + level + "\" may not name a worksheet file");
    std::string bytes;
    Surface surface(cairo_pdf_surface_create_for_stream(appendBytes, &bytes, kPageWidth, kPageHeight), cairo_surface_destroy);
    const auto all = pages(kanjis);
    const auto total = static_cast<std::int64_t>(all.size());
    auto drawn = draw(surface.get(), [&](CairoCanvas& canvas, cairo_t* context) {
        for (std::int64_t index = 0; index < total; ++index) {
            paintPage(canvas, all[static_cast<std::size_t>(index)], level, index + 1, total);
            cairo_show_page(context);
        }
    });
    if (!drawn) return tl::unexpected(drawn.error());
    const fs::path file = folder / *name;
    if (auto written = platform::writeFileAtomically(file, bytes); !written) return tl::unexpected(written.error());
    return file;
}

Expected<std::string> pageSvg(const std::vector<KanjiDTO>& pageKanjis, const std::string& level, std::int64_t page,
                              std::int64_t total) {
    std::string bytes;
    Surface surface(cairo_svg_surface_create_for_stream(appendBytes, &bytes, kPageWidth, kPageHeight), cairo_surface_destroy);
    cairo_svg_surface_set_document_unit(surface.get(), CAIRO_SVG_UNIT_PX);
    auto drawn = draw(surface.get(), [&](CairoCanvas& canvas, cairo_t*) { paintPage(canvas, pageKanjis, level, page, total); });
    if (!drawn) return tl::unexpected(drawn.error());
    return bytes;
}

fs::path temporaryFolder() {
    std::error_code error;
    fs::path folder = fs::temp_directory_path(error);  // reads $TMPDIR first
    return error ? fs::path("/tmp") : folder;
}

}  // namespace velmarin::worksheet
