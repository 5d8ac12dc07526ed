/*
 * Draws an answer sheet with cairo at a page size taken from OMRSheetGeometry, then copies the
 * pixels into an RGBA image. Each bubble is placed on an 800-wide working page and scaled to the
 * requested size. Encoding goes through cairo for PNG or stb_image_write for JPEG. A turned sheet
 * is first rotated with orientation transform 8 and then gets a libexif block holding orientation
 * 6: as an eXIf chunk in PNG or an APP1 segment in JPEG. renderAnswerSheet checks the sizes before
 * drawing and encoding, and parseAnswers turns a token string into the map of marks that
 * drawAnswerSheet reads.
 */
#include "AnswerSheet.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>

#include <cairo.h>
#include <libexif/exif-data.h>
#include <zlib.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>

#include "exam/OMRSheetGeometry.h"
#include "system/imaging/PhotoMetadata.h"

namespace velmarin::tools {
namespace {

// The 800-wide page's height at A4 proportions.
constexpr int kA4Height = 1131;  // for 800 wide
// Grey levels written as fractions of 255, because cairo colours run from 0 to 1.
constexpr double kInk = 40.0 / 255, kFaint = 200.0 / 255, kOutline = 120.0 / 255;

using Surface = std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)>;
using Context = std::unique_ptr<cairo_t, void (*)(cairo_t*)>;

// The y value is the baseline. Right alignment moves the start back by the text's advance, so the
// string ends at x.
void text(cairo_t* cr, const std::string& s, double x, double y, double size, bool alignRight = false) {
    cairo_set_font_size(cr, size);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, s.c_str(), &extents);
    cairo_move_to(cr, alignRight ? x - extents.x_advance : x, y);
    cairo_show_text(cr, s.c_str());
}

// Cairo's premultiplied native-endian ARGB rows to RGBA bytes (the sheet is opaque).
ui::Rgba8Image pixelsOf(cairo_surface_t* surface) {
    // Flushing makes any pending drawing reach the buffer before it is read directly.
    cairo_surface_flush(surface);
    const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    ui::Rgba8Image image = ui::Rgba8Image::filled(w, h);
    for (int y = 0; y < h; ++y) {
        // Rows are addressed by stride, which can be wider than four bytes times the width.
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = image.pixel(x, y);
            // Each pixel is one native-endian 32-bit word with red, green and blue in bits 16, 8
            // and 0. An RGB24 surface is opaque, so premultiplied and straight values are the
            // same.
            p[0] = static_cast<std::uint8_t>(row[x] >> 16);
            p[1] = static_cast<std::uint8_t>(row[x] >> 8);
            p[2] = static_cast<std::uint8_t>(row[x]);
            p[3] = 255;
        }
    }
    return image;
}

// The EXIF block ("Exif\0\0" and the TIFF structure) of a picture seen turned a quarter clockwise.
std::vector<std::uint8_t> orientationSixExif() {
    std::unique_ptr<ExifData, void (*)(ExifData*)> data(exif_data_new(), &exif_data_unref);
    exif_data_set_byte_order(data.get(), EXIF_BYTE_ORDER_INTEL);
    // exif_content_add_entry takes its own reference, so after initialising the tag, dropping this
    // local reference leaves the entry in the data.
    ExifEntry* entry = exif_entry_new();
    exif_content_add_entry(data->ifd[EXIF_IFD_0], entry);
    exif_entry_initialize(entry, EXIF_TAG_ORIENTATION);
    exif_set_short(entry->data, EXIF_BYTE_ORDER_INTEL, 6);
    exif_entry_unref(entry);
    unsigned char* bytes = nullptr;
    unsigned int length = 0;
    // The block starts with the six-byte "Exif\0\0" header. The buffer is allocated by libexif and
    // freed here with std::free.
    exif_data_save_data(data.get(), &bytes, &length);
    std::vector<std::uint8_t> block(bytes, bytes + length);
    std::free(bytes);
    return block;
}

std::vector<std::uint8_t> png(const ui::Rgba8Image& image, bool tagged) {
    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, image.width, image.height), &cairo_surface_destroy);
    unsigned char* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    for (int y = 0; y < image.height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < image.width; ++x) {
            const std::uint8_t* p = image.pixel(x, y);
            // Alpha is forced to 0xFF and the colours are packed as 0xAARRGGBB, the layout
            // pixelsOf reads back.
            row[x] = 0xFF000000u | std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
        }
    }
    // Cairo is told the buffer was written from outside its drawing calls, so it does not rely on
    // any cached contents.
    cairo_surface_mark_dirty(surface.get());
    std::vector<std::uint8_t> out;
    // The callback appends each piece to out and always reports success.
    cairo_surface_write_to_png_stream(
        surface.get(),
        [](void* closure, const unsigned char* bytes, unsigned int length) {
            auto* sink = static_cast<std::vector<std::uint8_t>*>(closure);
            sink->insert(sink->end(), bytes, bytes + length);
            return CAIRO_STATUS_SUCCESS;
        },
        &out);
    if (!tagged) return out;
    // An eXIf chunk (the TIFF structure without "Exif\0\0") right after the 8-byte signature and the
    // 25-byte header chunk, before the pixels.
    const std::vector<std::uint8_t> exif = orientationSixExif();
    std::vector<std::uint8_t> chunk;
    // The chunk length counts only the data after the six-byte header and is written big-endian.
    const auto length = static_cast<std::uint32_t>(exif.size() - 6);
    for (int shift = 24; shift >= 0; shift -= 8) chunk.push_back(static_cast<std::uint8_t>(length >> shift));
    const char* type = "eXIf";
    chunk.insert(chunk.end(), type, type + 4);
    chunk.insert(chunk.end(), exif.begin() + 6, exif.end());
    // The PNG CRC covers the type and the data but not the length, hence the 4-byte offset.
    // crc32(0, nullptr, 0) gives zlib's starting value.
    const auto crc = static_cast<std::uint32_t>(crc32(crc32(0, nullptr, 0), chunk.data() + 4, static_cast<uInt>(chunk.size() - 4)));
    for (int shift = 24; shift >= 0; shift -= 8) chunk.push_back(static_cast<std::uint8_t>(crc >> shift));
    // 33 is the 8-byte signature plus IHDR's 4 length, 4 type, 13 data and 4 CRC bytes.
    out.insert(out.begin() + 33, chunk.begin(), chunk.end());
    return out;
}

std::vector<std::uint8_t> jpeg(const ui::Rgba8Image& image, int quality, bool tagged) {
    std::vector<std::uint8_t> rgb;
    // stb's writer takes packed three-byte RGB, so the alpha byte of each pixel is dropped.
    rgb.reserve(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 3);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) rgb.insert(rgb.end(), image.pixel(x, y), image.pixel(x, y) + 3);
    std::vector<std::uint8_t> out;
    stbi_write_jpg_to_func(
        [](void* closure, void* bytes, int length) {
            auto* sink = static_cast<std::vector<std::uint8_t>*>(closure);
            sink->insert(sink->end(), static_cast<std::uint8_t*>(bytes), static_cast<std::uint8_t*>(bytes) + length);
        },
        &out, image.width, image.height, 3, rgb.data(), quality);
    // Output shorter than two bytes has no start-of-image marker to insert after, so it is
    // returned as it is.
    if (!tagged || out.size() < 2) return out;
    // An APP1 segment right after the start-of-image marker.
    const std::vector<std::uint8_t> exif = orientationSixExif();
    // The APP1 length counts its own two bytes plus the whole block, header included, but not the
    // FF E1 marker. It is written big-endian.
    const auto length = static_cast<std::uint16_t>(exif.size() + 2);
    std::vector<std::uint8_t> segment{0xFF, 0xE1, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)};
    segment.insert(segment.end(), exif.begin(), exif.end());
    // Offset 2 is just past the FF D8 start-of-image marker.
    out.insert(out.begin() + 2, segment.begin(), segment.end());
    return out;
}

}  // namespace

ui::Rgba8Image drawAnswerSheet(const AnswerSheetLayout& layout) {
    const int width = std::max(layout.width, 1);
    // A height of 0 gives A4 proportions: a width of 800 gives 1131, and 1600 gives 2262. The
    // product is taken in long long so large widths do not overflow int.
    const int height = layout.height > 0 ? layout.height : std::max(1, static_cast<int>(static_cast<long long>(width) * kA4Height / 800));
    // The reader's working page, and the scale from it to this sheet.
    const int pageHeight = static_cast<int>(static_cast<double>(height) / width * 800);
    const OMRSheetGeometry sheet = OMRSheetGeometry::of(pageHeight, layout.questionCount);
    // The max keeps a very short sheet, whose page height truncates to 0, from dividing by zero.
    const double sx = width / 800.0, sy = static_cast<double>(height) / std::max(pageHeight, 1);

    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height), &cairo_surface_destroy);
    Context cr(cairo_create(surface.get()), &cairo_destroy);
    cairo_set_source_rgb(cr.get(), 1, 1, 1);
    cairo_paint(cr.get());
    cairo_select_font_face(cr.get(), "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_source_rgb(cr.get(), kInk, kInk, kInk);
    text(cr.get(), "PHIẾU TRẢ LỜI", 64 * sx, 0.10 * height, 36 * sx);
    cairo_select_font_face(cr.get(), "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    text(cr.get(), std::to_string(layout.questionCount) + " câu · tô kín một ô mỗi câu", 64 * sx, 0.15 * height, 18 * sx);

    // Bubbles outlined just outside the reader's disc, never wider than their spacing allows.
    const double bubble = sheet.outlineRadius();
    for (int q = 0; q < layout.questionCount; ++q) {
        const auto first = sheet.centre(q, 0);
        cairo_set_source_rgb(cr.get(), kInk, kInk, kInk);
        // Question numbers are right-aligned 8 units left of the first bubble's outline. Their
        // size is the smaller of 16 and half a row height.
        text(cr.get(), std::to_string(q + 1), (first.x + 0.5 - bubble - 8) * sx, (first.y + 0.5) * sy + 6 * sx,
             std::min(16.0, sheet.rowHeight * 0.5) * sx, true);
        const auto found = layout.answers.find(q);
        for (int j = 0; j < OMRSheetGeometry::kOptions; ++j) {
            const auto c = sheet.centre(q, j);
            const double x = (c.x + 0.5) * sx, y = (c.y + 0.5) * sy;
            // Letter headers go above the first question and above the first question of the
            // second column.
            if (q == 0 || (sheet.rowsPerColumn > 0 && q == sheet.rowsPerColumn)) {
                cairo_set_source_rgb(cr.get(), kOutline, kOutline, kOutline);
                text(cr.get(), std::string(1, static_cast<char>('A' + j)), x - 5 * sx, (sheet.top - 8) * sy, 14 * sx);
            }
            cairo_new_path(cr.get());
            // The arc is built under a scale and then the scale is restored. The path keeps its
            // shape, but the stroke width set below is in unscaled sheet pixels.
            cairo_save(cr.get());
            cairo_translate(cr.get(), x, y);
            cairo_scale(cr.get(), sx, sy);
            cairo_arc(cr.get(), 0, 0, bubble, 0, 2 * M_PI);
            cairo_restore(cr.get());
            bool filled = false;
            double grey = kInk;
            if (found != layout.answers.end()) {
                const SheetAnswer& a = found->second;
                // Any mark fills its option's bubble, and a double mark also fills its second
                // bubble. A faint mark fills with the lighter grey.
                filled = (a.mark != SheetMark::none && a.option == j) || (a.mark == SheetMark::doubled && a.second == j);
                if (a.mark == SheetMark::faint) grey = kFaint;
            }
            if (filled) {
                cairo_set_source_rgb(cr.get(), grey, grey, grey);
                // The fill keeps the path so the same circle can be outlined next.
                cairo_fill_preserve(cr.get());
            }
            cairo_set_source_rgb(cr.get(), kOutline, kOutline, kOutline);
            cairo_set_line_width(cr.get(), 1.2 * sx);
            cairo_stroke(cr.get());
        }
    }
    return pixelsOf(surface.get());
}

Expected<std::vector<std::uint8_t>> renderAnswerSheet(const AnswerSheetLayout& layout, SheetFormat format, int quality) {
    // A zero count is allowed and draws only the title lines. A height of 0 passes and means A4
    // proportions.
    if (layout.questionCount < 0) return fail("arguments", "a negative question count");
    if (layout.width <= 0 || layout.width > 8192 || layout.height < 0 || layout.height > 8192)
        return fail("arguments", "sides must be 1 to 8192 pixels");
    return encodeAnswerSheet(drawAnswerSheet(layout), format, quality, layout.sideways);
}

std::vector<std::uint8_t> encodeAnswerSheet(const ui::Rgba8Image& upright, SheetFormat format, int quality, bool turned) {
    // Stored turned a quarter anticlockwise, so that orientation 6 turns it back.
    const ui::Rgba8Image stored = turned ? ui::orientedUpright(upright, 8) : upright;
    // The EXIF tag is added only when the pixels were turned.
    return format == SheetFormat::png ? png(stored, turned) : jpeg(stored, quality, turned);
}

Expected<std::map<int, SheetAnswer>> parseAnswers(const std::string& text) {
    std::map<int, SheetAnswer> answers;
    std::istringstream tokens(text);
    std::string token;
    // Each token, "." included, advances q, so "A c . BD" yields answers at questions 0, 1 and 3.
    for (int q = 0; tokens >> token; ++q) {
        // Case is folded before subtracting 'A', so 'c' and 'C' both give option 2.
        auto option = [](char c) { return std::toupper(static_cast<unsigned char>(c)) - 'A'; };
        auto valid = [&](char c) { return option(c) >= 0 && option(c) < 4; };
        if (token == ".") continue;
        // A lowercase single letter is a faint mark.
        if (token.size() == 1 && valid(token[0])) {
            const bool faint = std::islower(static_cast<unsigned char>(token[0])) != 0;
            answers[q] = {faint ? SheetMark::faint : SheetMark::full, option(token[0]), 0};
        } else if (token.size() == 2 && valid(token[0]) && valid(token[1]) && token[0] != token[1]) {
            answers[q] = {SheetMark::doubled, option(token[0]), option(token[1])};
        } else {
            // Parsing stops at the first bad token, and the message numbers questions from 1.
            return fail("arguments", "question " + std::to_string(q + 1) + ": \"" + token + "\" is not A–D, a–d, two letters or .");
        }
    }
    return answers;
}

}  // namespace velmarin::tools
