/*
 * Opens the cairo, Pango, PangoCairo and librsvg shared libraries by soname and binds each listed
 * entry to its matching field, answering the first failure.
 */
#include "system/drawing/DrawingLibraries.h"

#include <type_traits>

#include "system/SharedLibrary.h"

namespace velmarin::platform {

Expected<DrawingLibraries> DrawingLibraries::loadFrom(const Sonames& sonames) {
    // Opened in this order; the first library that fails to open is the answer, and the ones after
    // it are not tried.
    auto cairo = SharedLibrary::open(sonames.cairo);
    if (!cairo) return tl::unexpected(cairo.error());
    auto pango = SharedLibrary::open(sonames.pango);
    if (!pango) return tl::unexpected(pango.error());
    auto pangoCairo = SharedLibrary::open(sonames.pangoCairo);
    if (!pangoCairo) return tl::unexpected(pangoCairo.error());
    auto rsvg = SharedLibrary::open(sonames.rsvg);
    if (!rsvg) return tl::unexpected(rsvg.error());

    DrawingLibraries libraries;
// Each symbol is looked up with its field's function type, and the first entry not found ends the
// load with its error.
#define VELMARIN_DRAWING_BIND(library, name)                                               \
    if (auto found = library->entry<std::remove_pointer_t<decltype(libraries.name)>>(#name)) \
        libraries.name = *found;                                                           \
    else                                                                                   \
        return tl::unexpected(found.error());
    VELMARIN_DRAWING_ENTRIES(VELMARIN_DRAWING_BIND)
#undef VELMARIN_DRAWING_BIND
    return libraries;
}

const Expected<DrawingLibraries>& DrawingLibraries::load() {
    // Default sonames, loaded once; the result, failure included, is kept for every later call.
    static const Expected<DrawingLibraries> loaded = loadFrom({});
    return loaded;
}

}  // namespace velmarin::platform
