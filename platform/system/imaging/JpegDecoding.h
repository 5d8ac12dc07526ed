#pragma once
// JpegDecoding: a JPEG photo decoded by libjpeg-turbo into the page the camera hands over (upright by
// `orientation`, opaque), at the smallest of the decoder's reduced scales (1/8, 1/4, 1/2) whose upright
// width is still at least `minimumWidth` (0: the whole size). A reduced scale is computed while the
// blocks are decoded, so a reader that needs an 800-wide page does a fraction of a 12-megapixel
// photo's work. The caller has checked the header's kind, components and scans; this checks the
// sides, and the decoded size against the decode budget (DecodeBudget), before any pixel is decoded,
// and holds the decoder's own buffers to that budget: a progressive file keeps every block of the
// whole picture while it is read, and one that needs more is refused ("pixels"). A file the decoder
// warns about (cut short, damaged) is refused like one it cannot read at all ("decode"), a side too
// large or an output past the budget with "dimensions" / "pixels".
// A progressive file is read scan by scan, each over the whole picture; the caller refuses a file of
// more than kMaxJpegScans scans by its segments, and the decoder, counting them as it reads, stops at
// the scan past the cap as well. `cancelled` is asked for every row of blocks read: true stops the
// decode with "cancelled".
// Internal to ImageLoading. Thread safety: any thread; each call has its own decoder.

#include <cstdint>
#include <functional>
#include <span>

#include "system/Error.h"
#include "system/imaging/Rgba8Image.h"

namespace velmarin::ui {

struct JpegRequest {
    int orientation = 1;
    int minimumWidth = 0;
    std::function<bool()> cancelled{};
};

Expected<Rgba8Image> decodeJpegPage(std::span<const std::uint8_t> bytes, const JpegRequest& request);

}  // namespace velmarin::ui
