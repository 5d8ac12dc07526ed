/*
 * Scales an RGBA picture by area averaging in two separable passes. spansOf turns each axis into,
 * for each output pixel, a run of source pixels with coverage weights. Each needed source row is
 * first averaged across into floats, then output rows blend those rows downward. A two-slot cache
 * keeps the last two across-scaled rows, so a source row is normally scaled once and memory stays
 * at two rows.
 */
#include "exam/AreaResampler.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace velmarin {
namespace {

// For each output pixel along one axis: the first source pixel it covers and the shares of the
// covered ones (summing to 1), kept flat.
struct Spans {
    std::vector<int> first, count;
    std::vector<std::size_t> offset;
    std::vector<float> weights;
};

// Shrinking 5 to 2 gives scale 2.5: output 0 covers sources 0, 1 and 2 with weights 0.4, 0.4 and
// 0.2, and output 1 covers sources 2, 3 and 4 with 0.2, 0.4 and 0.4.
Spans spansOf(int sourceLength, int outputLength) {
    Spans spans;
    spans.first.reserve(static_cast<std::size_t>(outputLength));
    spans.count.reserve(static_cast<std::size_t>(outputLength));
    spans.offset.reserve(static_cast<std::size_t>(outputLength));
    const double scale = static_cast<double>(sourceLength) / outputLength;
    for (int i = 0; i < outputLength; ++i) {
        const double from = i * scale, to = (i + 1) * scale;
        const int first = static_cast<int>(std::floor(from));
        // The min keeps the last index inside the source even if rounding leaves `to` a hair above
        // sourceLength.
        const int last = std::min(sourceLength - 1, static_cast<int>(std::ceil(to)) - 1);
        spans.first.push_back(first);
        spans.count.push_back(last - first + 1);
        spans.offset.push_back(spans.weights.size());
        for (int s = first; s <= last; ++s) {
            const double covered = std::min<double>(to, s + 1) - std::max<double>(from, s);
            // Dividing coverage by scale makes one output pixel's weights sum to 1; growing 2 to 5
            // gives output 2 the weights 0.5 and 0.5 over sources 0 and 1.
            spans.weights.push_back(static_cast<float>(covered / scale));
        }
    }
    return spans;
}

}  // namespace

ui::Rgba8Image resampleByArea(const ui::Rgba8Image& source, int width, int height) {
    const Spans columns = spansOf(source.width, width);
    const Spans rows = spansOf(source.height, height);
    ui::Rgba8Image out = ui::Rgba8Image::filled(width, height);

    // Source rows scaled across (R, G, B), the two most recent kept: consecutive output rows share at
    // most the source row on their border when shrinking, and read one or two when growing.
    const std::size_t rowFloats = 3u * static_cast<std::size_t>(width);
    std::array<std::vector<float>, 2> across{std::vector<float>(rowFloats), std::vector<float>(rowFloats)};
    std::array<int, 2> held{-1, -1};
    int older = 0;
    // On a miss the row is computed into the slot filled less recently; output rows visit source
    // rows in non-decreasing order, so two slots suffice.
    auto acrossRow = [&](int y) -> const std::vector<float>& {
        for (std::size_t k = 0; k < 2; ++k)
            if (held[k] == y) return across[k];
        const auto slot = static_cast<std::size_t>(older);
        std::vector<float>& row = across[slot];
        held[slot] = y;
        older ^= 1;
        float* to = row.data();
        for (int x = 0; x < width; ++x, to += 3) {
            const auto i = static_cast<std::size_t>(x);
            const std::uint8_t* p = source.pixel(columns.first[i], y);
            const float* w = columns.weights.data() + columns.offset[i];
            float r = 0, g = 0, b = 0;
            // Steps 4 bytes per pixel along row y from the span's first column, skipping the alpha
            // byte.
            for (int k = 0; k < columns.count[i]; ++k, p += 4) {
                r += w[k] * static_cast<float>(p[0]);
                g += w[k] * static_cast<float>(p[1]);
                b += w[k] * static_cast<float>(p[2]);
            }
            to[0] = r;
            to[1] = g;
            to[2] = b;
        }
        return row;
    };

    std::vector<float> sum(rowFloats);
    for (int y = 0; y < height; ++y) {
        std::fill(sum.begin(), sum.end(), 0.0f);
        const auto j = static_cast<std::size_t>(y);
        const float* w = rows.weights.data() + rows.offset[j];
        for (int k = 0; k < rows.count[j]; ++k) {
            // The row is used at once, before a later acrossRow call can refill its slot.
            const float* row = acrossRow(rows.first[j] + k).data();
            for (std::size_t i = 0; i < rowFloats; ++i) sum[i] += w[k] * row[i];
        }
        std::uint8_t* to = out.pixel(0, y);
        // Each sum is rounded to nearest and clamped to 0–255; only the three colour bytes of each
        // output pixel are written.
        for (std::size_t i = 0; i < rowFloats; i += 3, to += 4)
            for (std::size_t c = 0; c < 3; ++c) to[c] = static_cast<std::uint8_t>(std::clamp(std::lround(sum[i + c]), 0L, 255L));
    }
    return out;
}

}  // namespace velmarin
