/*
 * Checks the process's drawing entry points by filling an 8 × 8 ARGB surface red through them,
 * streaming it out as PNG and checking that `load` returns the same object on a second call. A
 * second test points each of the four sonames in turn at a library that does not exist and expects
 * a "missing" error whose message names that file.
 */
#include "system/drawing/DrawingLibraries.h"

#include <gtest/gtest.h>

#include <string>

namespace velmarin::platform {
namespace {

TEST(DrawingLibraries, LoadedEntriesDrawAPicture) {
    const auto& loaded = DrawingLibraries::load();
    ASSERT_TRUE(loaded) << loaded.error().message;
    const DrawingLibraries& draw = *loaded;
    cairo_surface_t* surface = draw.cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
    cairo_t* context = draw.cairo_create(surface);
    draw.cairo_set_source_rgb(context, 1, 0, 0);
    draw.cairo_rectangle(context, 0, 0, 8, 8);
    draw.cairo_fill(context);
    EXPECT_EQ(draw.cairo_status(context), CAIRO_STATUS_SUCCESS);
    draw.cairo_destroy(context);
    std::string png;
    // cairo calls this for each chunk of the PNG it writes, with `&png` as the target, and the
    // returned status lets the write go on.
    const auto append = [](void* target, const unsigned char* data, unsigned int length) {
        static_cast<std::string*>(target)->append(reinterpret_cast<const char*>(data), length);
        return CAIRO_STATUS_SUCCESS;
    };
    EXPECT_EQ(draw.cairo_surface_write_to_png_stream(surface, append, &png), CAIRO_STATUS_SUCCESS);
    draw.cairo_surface_destroy(surface);
    // A PNG signature opens with one non-text byte followed by "PNG", so bytes 1 to 3 are
    // compared.
    EXPECT_EQ(png.substr(1, 3), "PNG");
    // The process's entries are loaded once.
    EXPECT_EQ(&DrawingLibraries::load(), &loaded);
}

TEST(DrawingLibraries, AMissingLibraryIsAnErrorNamingIt) {
    const std::string absent = "libvelmarin-absent.so.9";
    // Each entry changes just one soname and keeps the defaults for the other three, so each
    // failure comes from that one library alone.
    DrawingLibraries::Sonames sonames[4];
    sonames[0].cairo = absent;
    sonames[1].pango = absent;
    sonames[2].pangoCairo = absent;
    sonames[3].rsvg = absent;
    for (const auto& names : sonames) {
        const auto loaded = DrawingLibraries::loadFrom(names);
        ASSERT_FALSE(loaded);
        EXPECT_EQ(loaded.error().code, "missing");
        EXPECT_NE(loaded.error().message.find(absent), std::string::npos) << loaded.error().message;
    }
}

}  // namespace
}  // namespace velmarin::platform
