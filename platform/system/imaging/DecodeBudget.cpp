/*
 * Checks a picture's sides and the bytes its decoded pixels take against the budget before any
 * decoder allocates them, failing with "dimensions" or "pixels".
 */
#include "system/imaging/DecodeBudget.h"

#include <algorithm>
#include <string>

namespace velmarin::ui {

Expected<void> withinDecodeBudget(std::uint64_t width, std::uint64_t height, int bytesPerPixel) {
    const std::string size = std::to_string(width) + " × " + std::to_string(height);
    if (width == 0 || height == 0 || width > kMaxPictureSide || height > kMaxPictureSide)
        return fail("dimensions", size + ", a side above " + std::to_string(kMaxPictureSide));
    // Fewer than four bytes a pixel count as four. With both sides at most 8192, the product stays
    // below 2^57 for any int, so it cannot overflow.
    const std::uint64_t bytes = width * height * static_cast<std::uint64_t>(std::max(bytesPerPixel, 4));
    if (bytes > kMaxDecodedBytes)
        return fail("pixels", size + " pixels taking " + std::to_string(bytes >> 20) + " MiB decoded, above " +
                                  std::to_string(kMaxDecodedBytes >> 20) + " MiB");
    return {};
}

}  // namespace velmarin::ui
