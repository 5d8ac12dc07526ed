#include "exam/OMRImageAnalyzer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

#include "exam/AreaResampler.h"
#include "exam/OMRSheetGeometry.h"

namespace velmarin {
namespace {

constexpr int kWidth = OMRImageAnalyzer::kPageWidth;
constexpr float kRed = 0.299f, kGreen = 0.587f, kBlue = 0.114f;
constexpr float kPaper = 255.0f;

struct GreyPage {
    std::vector<float> grey;  // index y × 800 + x
    int height = 0;
    float mean = 0;
};

// One pass builds the grey values and their sum, in buffer order.
GreyPage greyOf(const ui::Rgba8Image& page) {
    GreyPage out;
    out.height = page.height;
    out.grey.resize(static_cast<std::size_t>(kWidth) * static_cast<std::size_t>(page.height));
    float sum = 0;
    float* g = out.grey.data();
    for (int y = 0; y < page.height; ++y) {
        const std::uint8_t* p = page.pixel(0, y);
        for (int x = 0; x < kWidth; ++x, p += 4) {
            const float value = kRed * static_cast<float>(p[0]) + kGreen * static_cast<float>(p[1]) +
                                kBlue * static_cast<float>(p[2]);
            *g++ = value;
            sum += value;
        }
    }
    out.mean = sum / static_cast<float>(kWidth * page.height);
    return out;
}

// The mean grey of the disc of `radius` around `centre`, over the pixels on the page; paper when none is.
float discMean(const GreyPage& page, OMRSheetGeometry::Point centre, int radius) {
    float sum = 0;
    int count = 0;
    for (int dy = -radius; dy <= radius; ++dy) {
        const int y = centre.y + dy;
        for (int dx = -radius; dx <= radius; ++dx) {
            if (dx * dx + dy * dy > radius * radius) continue;
            const int x = centre.x + dx;
            if (x < 0 || x >= kWidth || y < 0 || y >= page.height) continue;
            sum += page.grey[static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)];
            ++count;
        }
    }
    return count == 0 ? kPaper : sum / static_cast<float>(count);
}

}  // namespace

OMRAnswers OMRImageAnalyzer::detect(const ui::Rgba8Image& image, int questionCount) {
    if (questionCount <= 0 || !image.isWellFormed()) return {};
    const double scaled = static_cast<double>(image.height) / static_cast<double>(image.width) * kPageWidth;
    if (!std::isfinite(scaled) || scaled < 1 || scaled >= kMaxPageHeight + 1) return {};
    const int height = static_cast<int>(scaled);

    // An 800-wide picture whose height stays is its own working page.
    const bool asGiven = image.width == kPageWidth && image.height == height;
    const GreyPage page = asGiven ? greyOf(image) : greyOf(resampleByArea(image, kPageWidth, height));

    const OMRSheetGeometry sheet = OMRSheetGeometry::of(height, questionCount);
    const float threshold = 0.92f * page.mean;
    OMRAnswers answers;
    for (int q = 0; q < questionCount; ++q) {
        std::array<float, OMRSheetGeometry::kOptions> means{};
        for (int j = 0; j < OMRSheetGeometry::kOptions; ++j) means[j] = discMean(page, sheet.centre(q, j), sheet.radius);

        float darkest = kPaper;
        int choice = -1;
        for (int j = 0; j < OMRSheetGeometry::kOptions; ++j) {
            if (means[j] < darkest) {
                darkest = means[j];
                choice = j;
            }
        }
        std::array<float, OMRSheetGeometry::kOptions> sorted = means;
        std::sort(sorted.begin(), sorted.end());
        const float gap = sorted[1] - sorted[0];
        if (choice >= 0 && (darkest < threshold || gap > 12.0f)) answers.emplace(q, choice);
    }
    return answers;
}

}  // namespace velmarin
