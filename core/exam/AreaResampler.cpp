#include "exam/AreaResampler.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace velmarin {
namespace {

// The source pixels an output pixel covers along one axis, with their shares (summing to 1).
struct Span {
    int first = 0;
    std::vector<float> weights;
};

std::vector<Span> spansOf(int sourceLength, int outputLength) {
    std::vector<Span> spans(static_cast<std::size_t>(outputLength));
    const double scale = static_cast<double>(sourceLength) / outputLength;
    for (int i = 0; i < outputLength; ++i) {
        const double from = i * scale, to = (i + 1) * scale;
        const int first = static_cast<int>(std::floor(from));
        const int last = std::min(sourceLength - 1, static_cast<int>(std::ceil(to)) - 1);
        Span& span = spans[static_cast<std::size_t>(i)];
        span.first = first;
        for (int s = first; s <= last; ++s) {
            const double covered = std::min<double>(to, s + 1) - std::max<double>(from, s);
            span.weights.push_back(static_cast<float>(covered / scale));
        }
    }
    return spans;
}

}  // namespace

ui::Rgba8Image resampleByArea(const ui::Rgba8Image& source, int width, int height) {
    const std::vector<Span> columns = spansOf(source.width, width);
    const std::vector<Span> rows = spansOf(source.height, height);
    ui::Rgba8Image out;
    out.width = width;
    out.height = height;
    out.stride = 4u * static_cast<std::size_t>(width);
    out.bytes.resize(out.stride * static_cast<std::size_t>(height));

    // Source rows scaled across, the two most recent kept: consecutive output rows share at most the
    // source row on their border when shrinking, and read one or two when growing.
    const std::size_t rowFloats = 4u * static_cast<std::size_t>(width);
    std::array<std::vector<float>, 2> across{std::vector<float>(rowFloats), std::vector<float>(rowFloats)};
    std::array<int, 2> held{-1, -1};
    int older = 0;
    auto acrossRow = [&](int y) -> const std::vector<float>& {
        for (int k = 0; k < 2; ++k)
            if (held[static_cast<std::size_t>(k)] == y) return across[static_cast<std::size_t>(k)];
        std::vector<float>& row = across[static_cast<std::size_t>(older)];
        held[static_cast<std::size_t>(older)] = y;
        older ^= 1;
        for (int x = 0; x < width; ++x) {
            const Span& span = columns[static_cast<std::size_t>(x)];
            float sum[4] = {0, 0, 0, 0};
            const std::uint8_t* p = source.pixel(span.first, y);
            for (float w : span.weights) {
                for (int c = 0; c < 4; ++c) sum[c] += w * static_cast<float>(p[c]);
                p += 4;
            }
            std::copy(sum, sum + 4, row.begin() + 4 * x);
        }
        return row;
    };

    std::vector<float> acc(rowFloats);
    for (int y = 0; y < height; ++y) {
        std::fill(acc.begin(), acc.end(), 0.0f);
        const Span& span = rows[static_cast<std::size_t>(y)];
        for (std::size_t k = 0; k < span.weights.size(); ++k) {
            const std::vector<float>& row = acrossRow(span.first + static_cast<int>(k));
            const float w = span.weights[k];
            for (std::size_t i = 0; i < rowFloats; ++i) acc[i] += w * row[i];
        }
        std::uint8_t* dst = out.pixel(0, y);
        for (std::size_t i = 0; i < rowFloats; ++i)
            dst[i] = static_cast<std::uint8_t>(std::clamp(std::lround(acc[i]), 0L, 255L));
    }
    return out;
}

}  // namespace velmarin
