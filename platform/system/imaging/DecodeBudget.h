#pragma once
// DecodeBudget: the limits every picture decoder here works under (the card-picture loader, the photo
// reader, the camera's stills), so a file from outside costs a bounded amount of memory and time
// whichever way it is read. A picture is measured from its header before any pixel is decoded: its
// file, its sides, and the bytes its pixels take at the size it is decoded to (the larger of four bytes
// a pixel, what the decoder hands over, and the samples the file stores: 16-bit PNG samples take two
// bytes each while they are read). The decoders' own passes are not interrupted, so this budget is
// what keeps the time from a cancellation to the decode's end within a moment.
// Thread safety: pure.

#include <cstddef>
#include <cstdint>

#include "system/Error.h"

namespace velmarin::ui {

// The largest picture file either reader takes.
inline constexpr std::size_t kMaxPictureFileBytes = 32u << 20;
// The longest side of a picture that is decoded.
inline constexpr int kMaxPictureSide = 8192;
// The most scans a progressive JPEG may have: an encoder writes about ten.
inline constexpr int kMaxJpegScans = 100;
// The most bytes one decode's pixels may take: a 24-megapixel photo at four bytes a pixel.
inline constexpr std::uint64_t kMaxDecodedBytes = 96ull << 20;

// Whether a `width` × `height` picture whose pixels take `bytesPerPixel` bytes each while decoded is
// within the budget: "dimensions" for a side of none or above kMaxPictureSide, "pixels" for more bytes
// than kMaxDecodedBytes.
Expected<void> withinDecodeBudget(std::uint64_t width, std::uint64_t height, int bytesPerPixel);

}  // namespace velmarin::ui
