#include "system/imaging/PhotoMetadata.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include <libexif/exif-data.h>

namespace velmarin::ui {
namespace {

constexpr std::array<std::uint8_t, 8> kPngSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr std::array<std::uint8_t, 6> kExifHeader{'E', 'x', 'i', 'f', 0, 0};

std::uint32_t bigEndian(const std::uint8_t* p, int length) {
    std::uint32_t value = 0;
    for (int i = 0; i < length; ++i) value = value << 8 | p[i];
    return value;
}

// The orientation in an EXIF block that starts with "Exif\0\0".
int orientationOf(std::span<const std::uint8_t> exif) {
    std::unique_ptr<ExifData, void (*)(ExifData*)> data(exif_data_new(), &exif_data_unref);
    if (!data) return 1;
    // As read, not "fixed" to the standard: a repair could add a tag the file does not carry.
    exif_data_unset_option(data.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_load_data(data.get(), exif.data(), static_cast<unsigned int>(exif.size()));
    ExifEntry* entry = exif_content_get_entry(data->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
    if (!entry || entry->format != EXIF_FORMAT_SHORT || entry->components < 1 || !entry->data || entry->size < 2) return 1;
    const int value = exif_get_short(entry->data, exif_data_get_byte_order(data.get()));
    return value >= 1 && value <= 8 ? value : 1;
}

bool isFrameHeader(std::uint8_t marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// The byte at `at`, or 0 past the end, as stb_image reads a stream that ran out.
std::uint8_t byteAt(std::span<const std::uint8_t> bytes, std::size_t at) { return at < bytes.size() ? bytes[at] : 0; }

// Follows stb_image's reading of a DHT segment of `length` bytes starting at `at` (its tables are read
// from the stream, past the segment if the counts say so): false when a table counts more than 256
// codes or the tables do not end with the segment.
bool huffmanTablesFit(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t length) {
    long left = static_cast<long>(length) - 2;
    std::size_t read = at + 2;
    while (left > 0) {
        long codes = 0;
        for (std::size_t i = 1; i <= 16; ++i) codes += byteAt(bytes, read + i);
        if (codes > 256) return false;
        read += 17 + static_cast<std::size_t>(codes);
        left -= 17 + codes;
    }
    return left == 0;
}

// The next marker after entropy-coded data: 0xFF followed by neither a stuffed 0x00 nor a restart.
std::size_t nextMarker(std::span<const std::uint8_t> bytes, std::size_t at) {
    for (; at + 1 < bytes.size(); ++at) {
        if (bytes[at] != 0xFF) continue;
        const std::uint8_t next = bytes[at + 1];
        if (next != 0x00 && next != 0xFF && (next < 0xD0 || next > 0xD7)) return at;
    }
    return bytes.size();
}

void readJpeg(std::span<const std::uint8_t> bytes, PhotoMetadata& out) {
    std::size_t at = 2;
    while (at + 4 <= bytes.size()) {
        // Bytes between segments are skipped one by one, as stb_image skips them looking for a marker.
        if (bytes[at] != 0xFF) {
            ++at;
            continue;
        }
        while (at < bytes.size() && bytes[at] == 0xFF) ++at;  // fill bytes
        if (at + 3 > bytes.size()) return;
        const std::uint8_t marker = bytes[at++];
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;  // no length
        if (marker == 0xD9) return;
        const std::size_t length = bigEndian(&bytes[at], 2);
        if (marker == 0xC4 && !huffmanTablesFit(bytes, at, length)) out.jpegTablesFit = false;
        if (length < 2 || at + length > bytes.size()) return;
        const auto payload = bytes.subspan(at + 2, length - 2);
        if (marker == 0xE1 && out.orientation == 1 && payload.size() > kExifHeader.size() &&
            std::equal(kExifHeader.begin(), kExifHeader.end(), payload.begin()))
            out.orientation = orientationOf(payload);
        if (isFrameHeader(marker) && out.jpegComponents == 0 && payload.size() >= 6) out.jpegComponents = payload[5];
        at += length;
        if (marker == 0xDA) {
            ++out.jpegScans;
            at = nextMarker(bytes, at);  // past the scan's pixels
        }
    }
}

void readPng(std::span<const std::uint8_t> bytes, PhotoMetadata& out) {
    std::size_t at = kPngSignature.size();
    while (at + 12 <= bytes.size()) {
        const std::size_t length = bigEndian(&bytes[at], 4);
        const auto type = bytes.subspan(at + 4, 4);
        if (length > bytes.size() - at - 12) return;
        auto is = [&type](const char* name) { return std::memcmp(type.data(), name, 4) == 0; };
        if (is("IDAT") || is("IEND")) return;
        if (is("eXIf")) {
            // The chunk holds the TIFF structure alone; the reader wants the block as a JPEG carries it.
            std::vector<std::uint8_t> block(kExifHeader.begin(), kExifHeader.end());
            const auto data = bytes.subspan(at + 8, length);
            block.insert(block.end(), data.begin(), data.end());
            out.orientation = orientationOf(block);
            return;
        }
        at += length + 12;
    }
}

}  // namespace

PhotoMetadata readPhotoMetadata(std::span<const std::uint8_t> bytes) {
    PhotoMetadata out;
    if (bytes.size() >= kPngSignature.size() && std::equal(kPngSignature.begin(), kPngSignature.end(), bytes.begin())) {
        out.format = PhotoFormat::png;
        readPng(bytes, out);
    } else if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) {
        out.format = PhotoFormat::jpeg;
        readJpeg(bytes, out);
    }
    return out;
}

namespace {

// The picture as `orientation` says it is seen, built band by band from the stored rows at `data`
// (`stride` bytes apart): each band is written once and, with `onWhite`, its transparency laid on
// white while it is in the cache. No pass over the whole buffer besides.
Rgba8Image orient(const std::uint8_t* data, int w, int h, std::size_t stride, int orientation, bool onWhite) {
    if (orientation < 1 || orientation > 8) orientation = 1;
    // The source position is linear in the output's: sx = a·x + b·y + c, sy = d·x + e·y + f.
    struct Map { int a, b, c, d, e, f; };
    const Map maps[] = {
        {1, 0, 0, 0, 1, 0},               // 1: as stored
        {-1, 0, w - 1, 0, 1, 0},          // 2: mirrored left to right
        {-1, 0, w - 1, 0, -1, h - 1},     // 3: half a turn
        {1, 0, 0, 0, -1, h - 1},          // 4: mirrored top to bottom
        {0, 1, 0, 1, 0, 0},               // 5: transposed
        {0, 1, 0, -1, 0, h - 1},          // 6: a quarter turn clockwise
        {0, -1, w - 1, -1, 0, h - 1},     // 7: transverse
        {0, -1, w - 1, 1, 0, 0},          // 8: a quarter turn anticlockwise
    };
    const Map& m = maps[orientation - 1];
    Rgba8Image out;
    out.width = orientation >= 5 ? h : w;
    out.height = orientation >= 5 ? w : h;
    out.stride = 4u * static_cast<std::size_t>(out.width);
    out.bytes.reserve(out.stride * static_cast<std::size_t>(out.height));
    const auto step = static_cast<std::ptrdiff_t>(stride);
    const std::ptrdiff_t stepX = 4 * m.a + step * m.d, stepY = 4 * m.b + step * m.e;
    const std::uint8_t* origin = data + 4 * static_cast<std::ptrdiff_t>(m.c) + step * m.f;
    // Bands of 16 output rows: for a turned picture the 16 pixels of one output column are neighbours in
    // a stored row, so the source is read a cache line at a time, not a row's width apart.
    constexpr int kBand = 16;
    for (int top = 0; top < out.height; top += kBand) {
        const int rows = std::min(kBand, out.height - top);
        const std::size_t at = out.bytes.size();
        out.bytes.resize(at + out.stride * static_cast<std::size_t>(rows));
        std::uint8_t* band = out.bytes.data() + at;
        if (stepX == 4) {
            for (int k = 0; k < rows; ++k) std::memcpy(band + out.stride * k, origin + stepY * (top + k), out.stride);
        } else {
            for (int x = 0; x < out.width; ++x) {
                const std::uint8_t* from = origin + stepX * x + stepY * top;
                for (int k = 0; k < rows; ++k, from += stepY) std::memcpy(band + out.stride * k + 4 * x, from, 4);
            }
        }
        if (!onWhite) continue;
        for (std::uint8_t* p = band; p < band + out.stride * static_cast<std::size_t>(rows); p += 4) {
            const unsigned alpha = p[3];
            if (alpha == 255) continue;
            for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>((p[c] * alpha + 255u * (255u - alpha) + 127u) / 255u);
            p[3] = 255;
        }
    }
    return out;
}

}  // namespace

Rgba8Image orientedUpright(const Rgba8Image& stored, int orientation) {
    if (orientation < 2 || orientation > 8) return stored;
    return orient(stored.bytes.data(), stored.width, stored.height, stored.stride, orientation, false);
}

Rgba8Image uprightPage(const std::uint8_t* rgba, int width, int height, int orientation) {
    return orient(rgba, width, height, 4u * static_cast<std::size_t>(width), orientation, true);
}

}  // namespace velmarin::ui
