#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include "TempFolder.h"
#include "system/imaging/ImageLoading.h"
#include "system/imaging/PhotoMetadata.h"

using namespace velmarin;
using Bytes = std::vector<std::uint8_t>;

namespace {
void append(void* sink, void* data, int size) {
    auto* out = static_cast<Bytes*>(sink);
    out->insert(out->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
}

Bytes png(int w, int h, const Bytes& rgba) {
    Bytes out;
    stbi_write_png_to_func(append, &out, w, h, 4, rgba.data(), 4 * w);
    return out;
}

Bytes jpeg(int w, int h, std::uint8_t grey) {
    Bytes rgb(static_cast<std::size_t>(w) * h * 3, grey), out;
    stbi_write_jpg_to_func(append, &out, w, h, 3, rgb.data(), 95);
    return out;
}

// A PNG whose header chunk says w × h (RGBA of `depth` bits a sample) and whose pixels are missing.
Bytes pngHeader(std::uint32_t w, std::uint32_t h, std::uint8_t depth = 8) {
    Bytes out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    for (std::uint32_t v : {w, h})
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
    out.insert(out.end(), {depth, 6, 0, 0, 0, 0, 0, 0, 0});
    return out;
}

// The PNG with one bit of the checksum of its first chunk of `type` turned.
Bytes withBrokenChecksum(Bytes png, const char* type) {
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::size_t length = (std::size_t{png[at]} << 24) | (std::size_t{png[at + 1]} << 16) | (std::size_t{png[at + 2]} << 8) | png[at + 3];
        if (std::equal(type, type + 4, png.begin() + static_cast<long>(at) + 4)) {
            png[at + 8 + length + 3] ^= 1;
            return png;
        }
        at += 12 + length;
    }
    ADD_FAILURE() << "no " << type << " chunk";
    return png;
}

// The JPEG with its first Huffman table counting 16 × 17 = 272 codes, past the 256 the standard allows.
Bytes withOverfullHuffmanTable(Bytes jpeg) {
    for (std::size_t at = 2; at + 21 < jpeg.size(); ++at)
        if (jpeg[at] == 0xFF && jpeg[at + 1] == 0xC4) {
            std::fill(jpeg.begin() + static_cast<long>(at) + 5, jpeg.begin() + static_cast<long>(at) + 21, 17);
            return jpeg;
        }
    ADD_FAILURE() << "no Huffman table";
    return jpeg;
}

// A stray byte in front of the first Huffman table's segment, which decoders skip looking for markers.
Bytes withStrayByteBeforeHuffmanTable(Bytes jpeg) {
    for (std::size_t at = 2; at + 1 < jpeg.size(); ++at)
        if (jpeg[at] == 0xFF && jpeg[at + 1] == 0xC4) {
            Bytes out;
            out.reserve(jpeg.size() + 1);
            for (std::size_t i = 0; i < jpeg.size(); ++i) {
                if (i == at) out.push_back(0x63);
                out.push_back(jpeg[i]);
            }
            return out;
        }
    ADD_FAILURE() << "no Huffman table";
    return jpeg;
}

std::string codeOf(const Bytes& bytes) {
    auto decoded = ui::decodeImage(bytes);
    return decoded ? "decoded" : decoded.error().code;
}
}  // namespace

TEST(ImageDecoding, RefusesWhatIsNoPhotoWithAReason) {
    const Bytes good = png(4, 3, Bytes(48, 200));
    const Bytes goodJpeg = jpeg(64, 48, 128);
    Bytes huge(33u << 20, 0);
    std::copy(good.begin(), good.begin() + 8, huge.begin());
    Bytes cmyk{0xFF, 0xD8, 0xFF, 0xC0, 0, 20, 8, 0, 1, 0, 1, 4};  // a frame of four components
    for (std::uint8_t id = 1; id <= 4; ++id) cmyk.insert(cmyk.end(), {id, 0x11, 0});
    cmyk.insert(cmyk.end(), {0xFF, 0xD9});
    struct Case { const char* name; Bytes bytes; const char* code; };
    const Case cases[] = {
        {"a PNG", good, "decoded"},
        {"a JPEG", goodJpeg, "decoded"},
        {"nothing", {}, "empty"},
        {"text", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}, "format"},
        {"a GIF", Bytes{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0}, "format"},
        {"above 32 MiB", huge, "too-large"},
        {"9000 wide", pngHeader(9000, 10), "dimensions"},
        // Within 8192 a side, but 512 MiB of 16-bit samples: refused before any of it is made.
        {"8192² of 16-bit samples", pngHeader(8192, 8192, 16), "pixels"},
        {"8192 × 3073 of 8-bit samples", pngHeader(8192, 3073), "pixels"},
        {"a PNG whose header checksum is broken", withBrokenChecksum(good, "IHDR"), "decode"},
        {"a PNG whose image data checksum is broken", withBrokenChecksum(good, "IDAT"), "decode"},
        {"absurd height", pngHeader(10, 0x7fffffff), "decode"},  // stb's header reader refuses it first
        {"a PNG cut short", Bytes(good.begin(), good.begin() + static_cast<long>(good.size()) - 20), "decode"},
        {"a PNG header alone", Bytes(good.begin(), good.begin() + 33), "decode"},
        {"a JPEG cut in its header", Bytes(goodJpeg.begin(), goodJpeg.begin() + 100), "decode"},
        {"a JPEG cut in its pixels", Bytes(goodJpeg.begin(), goodJpeg.begin() + static_cast<long>(goodJpeg.size()) / 2), "decode"},
        {"CMYK", cmyk, "cmyk"},
        // stb_image would write past its tables (found by fuzzing).
        {"an overfull Huffman table", withOverfullHuffmanTable(goodJpeg), "decode"},
        {"an overfull table after a stray byte", withStrayByteBeforeHuffmanTable(withOverfullHuffmanTable(goodJpeg)), "decode"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(codeOf(c.bytes), c.code);
    }
    // Refused before stb_image reads the table, wherever the table stands.
    for (const Bytes& overfull : {withOverfullHuffmanTable(goodJpeg), withStrayByteBeforeHuffmanTable(withOverfullHuffmanTable(goodJpeg))})
        EXPECT_EQ(ui::decodeImage(overfull).error().message, "a Huffman table of more than 256 codes");
}

// Card pictures pass the same checks: an overfull table, a broken checksum and a picture past the
// budget are refused there too.
TEST(ImageDecoding, CardPicturesRefuseWhatPhotosRefuse) {
    velmarin::testing::TempFolder folder;
    auto write = [&](const char* name, const Bytes& bytes) {
        velmarin::testing::writeText(folder / name, std::string(bytes.begin(), bytes.end()));
        return folder / name;
    };
    const Bytes good = jpeg(16, 16, 80);
    EXPECT_TRUE(ui::loadImageFile(write("good.jpg", good)));
    EXPECT_FALSE(ui::loadImageFile(write("overfull.jpg", withOverfullHuffmanTable(good))));
    const Bytes goodPng = png(4, 3, Bytes(48, 200));
    EXPECT_TRUE(ui::loadImageFile(write("good.png", goodPng)));
    EXPECT_FALSE(ui::loadImageFile(write("header.png", withBrokenChecksum(goodPng, "IHDR"))));
}

// The budget's edges: a side of 8192 at most, and 96 MiB of pixels at four bytes a pixel, or at the
// bytes the file's samples take when they are more.
TEST(ImageDecoding, TheDecodeBudgetsEdges) {
    struct Case { std::uint64_t width, height; int bytesPerPixel; const char* code; };
    const Case cases[] = {
        {8192, 3072, 4, "within"}, {8192, 3073, 4, "pixels"}, {8192, 3073, 1, "pixels"},
        {4096, 3072, 8, "within"}, {4096, 3073, 8, "pixels"},   {1, 8192, 4, "within"},
        {8193, 1, 4, "dimensions"}, {1, 8193, 4, "dimensions"}, {0, 10, 4, "dimensions"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " × " + std::to_string(c.height) + " × " + std::to_string(c.bytesPerPixel));
        const auto budget = ui::withinDecodeBudget(c.width, c.height, c.bytesPerPixel);
        EXPECT_EQ(budget ? std::string("within") : budget.error().code, c.code);
    }
}

// The page is opaque: transparent pixels are white paper, half-transparent ink is grey.
TEST(ImageDecoding, TransparencyIsLaidOnWhite) {
    const Bytes rgba{0, 0, 0, 0, 0, 0, 0, 128, 10, 20, 30, 255};
    auto page = ui::decodeImage(png(3, 1, rgba));
    ASSERT_TRUE(page);
    ASSERT_EQ(page->width, 3);
    EXPECT_EQ(page->stride, 12u);
    EXPECT_EQ(page->bytes, (Bytes{255, 255, 255, 255, 127, 127, 127, 255, 10, 20, 30, 255}));
}

// Each EXIF orientation turns the stored pixels into the picture as seen. Stored 3 × 2:
//   1 2 3
//   4 5 6
TEST(ImageDecoding, OrientationsTurnTheStoredPixels) {
    ui::Rgba8Image stored = ui::Rgba8Image::filled(3, 2);
    for (int i = 0; i < 6; ++i) stored.pixel(i % 3, i / 3)[0] = static_cast<std::uint8_t>(i + 1);
    struct Case { int orientation, width; std::vector<int> seen; };
    const Case cases[] = {
        {1, 3, {1, 2, 3, 4, 5, 6}}, {2, 3, {3, 2, 1, 6, 5, 4}}, {3, 3, {6, 5, 4, 3, 2, 1}}, {4, 3, {4, 5, 6, 1, 2, 3}},
        {5, 2, {1, 4, 2, 5, 3, 6}}, {6, 2, {4, 1, 5, 2, 6, 3}}, {7, 2, {6, 3, 5, 2, 4, 1}}, {8, 2, {3, 6, 2, 5, 1, 4}},
        {0, 3, {1, 2, 3, 4, 5, 6}}, {9, 3, {1, 2, 3, 4, 5, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientation);
        const ui::Rgba8Image seen = ui::orientedUpright(stored, c.orientation);
        ASSERT_EQ(seen.width, c.width);
        std::vector<int> values;
        for (int y = 0; y < seen.height; ++y)
            for (int x = 0; x < seen.width; ++x) values.push_back(seen.pixel(x, y)[0]);
        EXPECT_EQ(values, c.seen);
    }
}
