#pragma once
// JpegDecoding: a JPEG photo decoded by libjpeg-turbo into the page the camera hands over (upright by
// `orientation`, opaque), at the smallest of the decoder's reduced scales (1/8, 1/4, 1/2) whose upright
// width is still at least `minimumWidth` (0: the whole size). A reduced scale is computed while the
// blocks are decoded, so a reader that needs an 800-wide page does a fraction of a 12-megapixel
// photo's work. The caller has checked the header's kind and components; this checks the sides
// (at most `maxSide`) before any pixel is decoded. A file the decoder warns about (cut short, damaged)
// is refused like one it cannot read at all: code "decode", or "dimensions" for a side too large.
// Internal to ImageLoading. Thread safety: any thread; each call has its own decoder.

#include <cstdint>
#include <span>

#include "system/Error.h"
#include "ui/Rgba8Image.h"

namespace velmarin::ui {

Expected<Rgba8Image> decodeJpegPage(std::span<const std::uint8_t> bytes, int orientation, int minimumWidth, int maxSide);

}  // namespace velmarin::ui
