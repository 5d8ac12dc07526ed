/*
 * Makes and checks Rgba8Image values. filled builds a tightly packed, opaque picture. isWellFormed
 * confirms that the buffer reaches the last pixel of the last row, using size arithmetic that
 * cannot overflow.
 */
#include "system/imaging/Rgba8Image.h"

#include <limits>

namespace velmarin::ui {

Rgba8Image Rgba8Image::filled(int width, int height, std::uint8_t grey) {
    Rgba8Image image;
    // Sides that are zero or negative give the default empty picture, which isWellFormed refuses.
    if (width <= 0 || height <= 0) return image;
    image.width = width;
    image.height = height;
    image.stride = 4u * static_cast<std::size_t>(width);
    image.bytes.assign(image.stride * static_cast<std::size_t>(height), grey);
    // Every fourth byte, starting at index 3, is alpha.
    for (std::size_t alpha = 3; alpha < image.bytes.size(); alpha += 4) image.bytes[alpha] = 255;
    return image;
}

bool Rgba8Image::isWellFormed() const {
    if (width <= 0 || height <= 0) return false;
    const auto w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
    if (w > std::numeric_limits<std::size_t>::max() / 4 || stride < 4 * w) return false;
    // The last row needs only 4 × width bytes, not a whole stride. Width 2, stride 16 and height 3
    // need 16 × 2 + 8 = 40 bytes. This guard keeps that product and sum within size_t.
    if (h - 1 > (std::numeric_limits<std::size_t>::max() - 4 * w) / stride) return false;
    return bytes.size() >= stride * (h - 1) + 4 * w;
}

}  // namespace velmarin::ui
