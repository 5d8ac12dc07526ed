#pragma once
// PngInflation: whether a PNG is whole (each critical chunk matches its checksum, which stb_image does
// not check) and its compressed pixels inflate to no more than its header allows: each row
// of the stated width, colour type and depth plus its filter byte (per pass for an interlaced one).
// stb_image inflates the whole stream into one buffer it grows without bound, so a small file whose
// header says 64 × 64 can inflate to gigabytes; this pass inflates the stream first into a small
// buffer that is overwritten, counting, and stops as soon as the count passes the header's size.
// `cancelled` is asked between steps of 64 KiB, so a decode no one waits for stops within a moment.
// Errors: "decode" (a checksum that does not match, inflating past the header, or damaged compressed
// data), "cancelled". A file that is not walkable as a PNG passes: the decoder refuses it itself.
// Internal to ImageLoading. Thread safety: any thread.

#include <cstdint>
#include <functional>
#include <span>

#include "system/Error.h"

namespace velmarin::ui {

Expected<void> checkPngInflation(std::span<const std::uint8_t> bytes, const std::function<bool()>& cancelled);

}  // namespace velmarin::ui
