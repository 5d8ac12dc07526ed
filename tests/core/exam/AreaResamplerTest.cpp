/*
 * Tests resampleByArea, which builds an image of the asked size whose every pixel averages the
 * source area it covers. The helper greys paints grey test images, and reds reads back the red
 * channel row by row, so each result compares as a plain list of integers. One table-driven test
 * covers same-size copies, shrinking by whole and fractional factors, and growing. A second test
 * checks that source rows are read at their stride rather than at four bytes times the width.
 */
#include "exam/AreaResampler.h"

#include <gtest/gtest.h>

using namespace velmarin;

namespace {
// Values fill the image in row order: value i lands at column i % width, row i / width, so with
// width 3 the fourth value starts row 1. Only red, green and blue are written; alpha stays as
// filled sets it.
ui::Rgba8Image greys(int width, int height, std::initializer_list<int> values) {
    ui::Rgba8Image image = ui::Rgba8Image::filled(width, height);
    int i = 0;
    for (int v : values) {
        std::uint8_t* p = image.pixel(i % width, i / width);
        p[0] = p[1] = p[2] = static_cast<std::uint8_t>(v);
        ++i;
    }
    return image;
}

std::vector<int> reds(const ui::Rgba8Image& image) {
    std::vector<int> out;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) out.push_back(image.pixel(x, y)[0]);
    return out;
}
}  // namespace

TEST(AreaResampler, AveragesTheAreaEachPixelCovers) {
    struct Case { const char* name; ui::Rgba8Image source; int width, height; std::vector<int> expected; };
    // Worked cases: halves average 2 × 2 blocks, (0+100+200+100)/4 = 100 and (10+10+30+50)/4 = 25.
    // In thirds, each output pixel covers 1.5 source pixels: (0 + 0.5·90)/1.5 = 30 and (0.5·90 +
    // 180)/1.5 = 150. Growing 2 to 3 puts the middle output pixel half over each source pixel:
    // (0+90)/2 = 45.
    const Case cases[] = {
        {"same size copies", greys(3, 2, {1, 2, 3, 250, 251, 252}), 3, 2, {1, 2, 3, 250, 251, 252}},
        {"halves: 2 × 2 blocks", greys(4, 2, {0, 100, 10, 10, 200, 100, 30, 50}), 2, 1, {100, 25}},
        {"thirds: a pixel split between two", greys(3, 1, {0, 90, 180}), 2, 1, {30, 150}},
        {"doubling repeats", greys(2, 1, {40, 80}), 4, 1, {40, 40, 80, 80}},
        {"growing by 3 ÷ 2 blends the middle", greys(2, 1, {0, 90}), 3, 1, {0, 45, 90}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ui::Rgba8Image out = resampleByArea(c.source, c.width, c.height);
        ASSERT_EQ(out.width, c.width);
        ASSERT_EQ(out.height, c.height);
        // Output rows are packed tightly at 4 bytes per pixel.
        EXPECT_EQ(out.stride, 4u * static_cast<std::size_t>(c.width));
        EXPECT_EQ(reds(out), c.expected);
        EXPECT_EQ(out.pixel(0, 0)[3], 255);
    }
}

// Padding between rows is not read as pixels.
TEST(AreaResampler, ReadsRowsAtTheirStride) {
    // A stride of 12 leaves 4 zero bytes after each 8-byte row of two pixels. Reading them as
    // pixels would pull the mean below (10+20+30+40)/4 = 25.
    ui::Rgba8Image padded = greys(2, 2, {10, 20, 30, 40});
    ui::Rgba8Image wide;
    wide.width = 2;
    wide.height = 2;
    wide.stride = 12;
    wide.bytes.assign(24, 0);
    for (int y = 0; y < 2; ++y) std::copy_n(padded.pixel(0, y), 8, wide.pixel(0, y));
    EXPECT_EQ(reds(resampleByArea(wide, 1, 1)), std::vector<int>{25});
}
