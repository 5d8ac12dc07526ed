#pragma once
// Rgba8Image: a decoded picture as rows of pixels, four bytes each in the order R, G, B, A (alpha not
// premultiplied), row 0 at the top. `stride` is the distance in bytes from one row to the next (at
// least 4 × width). A picture the decoder hands out is opaque and upright; readers of other pictures
// (tests paint their own) check `isWellFormed()` before reading.
// Thread safety: a value; no shared state.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace velmarin::ui {

struct Rgba8Image {
    int width = 0, height = 0;
    std::size_t stride = 0;
    std::vector<std::uint8_t> bytes;

    // A picture of `width` × `height` pixels, every one the given opaque grey.
    static Rgba8Image filled(int width, int height, std::uint8_t grey = 255);

    // Sides above zero and the buffer holds every row at its stride.
    bool isWellFormed() const;
    std::uint8_t* pixel(int x, int y) { return bytes.data() + static_cast<std::size_t>(y) * stride + 4u * static_cast<std::size_t>(x); }
    const std::uint8_t* pixel(int x, int y) const {
        return bytes.data() + static_cast<std::size_t>(y) * stride + 4u * static_cast<std::size_t>(x);
    }
};

}  // namespace velmarin::ui
