#pragma once
// ImageLoading: a picture read from a file, as the platform's image-from-file loader gives it: the
// whole file is decoded (PNG, JPEG, GIF, BMP), so a file that is missing, cut short, damaged, past the
// decode budget (DecodeBudget) or not a picture gives none. The view then shows the file by its path (ImageFile).
// decodeImage reads a photo of a page from its bytes, under the same limits, into pixels.
// Thread safety: any thread.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>

#include "system/Error.h"
#include "system/imaging/DecodeBudget.h"
#include "system/imaging/Rgba8Image.h"

namespace velmarin::ui {

struct LoadedImage {
    std::filesystem::path path;
    int width = 0, height = 0;
};

std::optional<LoadedImage> loadImageFile(const std::filesystem::path& path);

// A PNG or JPEG photo as the platform's document camera hands over a page: upright (the EXIF
// orientation applied) and opaque (transparent pixels laid on white paper, not read as ink). The header
// is read before any pixel is decoded. Fails, with the reason in the error's code, for no bytes
// ("empty"), more than 32 MiB ("too-large"), anything but PNG or JPEG ("format"), a side above 8192
// ("dimensions"), more decoded bytes than the budget allows at the size decoded ("pixels"), a CMYK
// JPEG ("cmyk") and a file cut short or damaged ("decode").
// PNGs are decoded by stb_image, JPEGs by libjpeg-turbo. A JPEG whose upright width is at least twice
// `minimumWidth` is decoded at a reduced scale (1/2, 1/4 or 1/8) that keeps it at least that wide: a
// reader of an 800-wide page needs no more, and the reduction costs a fraction of the whole decode.
// 0 decodes every picture whole.
// Both readers share these checks, made before any pixel is decoded. A file is refused, as damaged
// ("decode"), when it asks for more work than its header allows (a PNG whose image data inflates past
// the rows its header states, a JPEG of more than kMaxJpegScans scans) or when a PNG's critical chunk
// (its header, palette, image data, end) fails its checksum.
// `cancelled`, when given, is asked as the decoding goes (every 64 KiB inflated, every row of blocks
// read, between stages), and so is the program's ending (runtime::programEnding): once either answers
// true the decode stops within a moment and fails with "cancelled". stb_image's own pass over a PNG is
// not interrupted: the budget bounds it.
Expected<Rgba8Image> decodeImage(std::span<const std::uint8_t> bytes, int minimumWidth = 0,
                                 const std::function<bool()>& cancelled = {});

}  // namespace velmarin::ui
