#include "exam/OMRImageAnalyzer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <optional>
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

// The pixel offsets between `inner` and `outer` (inclusive) from a centre.
std::vector<OMRSheetGeometry::Point> ringOffsets(double inner, double outer) {
    std::vector<OMRSheetGeometry::Point> offsets;
    const int reach = static_cast<int>(std::ceil(outer));
    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx) {
            const double d = std::hypot(dx, dy);
            if (d >= inner && d <= outer) offsets.push_back({dx, dy});
        }
    return offsets;
}

// The mean grey at `offsets` from `centre`, over the pixels on the page; none when none is.
std::optional<float> meanAt(const GreyPage& page, OMRSheetGeometry::Point centre, const std::vector<OMRSheetGeometry::Point>& offsets) {
    float sum = 0;
    int count = 0;
    for (const auto& o : offsets) {
        const int x = centre.x + o.x, y = centre.y + o.y;
        if (x < 0 || x >= kWidth || y < 0 || y >= page.height) continue;
        sum += page.grey[static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)];
        ++count;
    }
    if (count == 0) return std::nullopt;
    return sum / static_cast<float>(count);
}

// The working page of `image` for `questionCount` questions; none when there is none to read.
std::optional<GreyPage> workingPage(const ui::Rgba8Image& image, int questionCount) {
    if (questionCount <= 0 || !image.isWellFormed()) return std::nullopt;
    const double scaled = static_cast<double>(image.height) / static_cast<double>(image.width) * kWidth;
    if (!std::isfinite(scaled) || scaled < 1 || scaled >= OMRImageAnalyzer::kMaxPageHeight + 1) return std::nullopt;
    const int height = static_cast<int>(scaled);
    // An 800-wide picture whose height stays is its own working page.
    const bool asGiven = image.width == kWidth && image.height == height;
    return asGiven ? greyOf(image) : greyOf(resampleByArea(image, kWidth, height));
}

}  // namespace

bool OMRImageAnalyzer::isAnswerSheet(const ui::Rgba8Image& image, int questionCount) {
    const auto page = workingPage(image, questionCount);
    if (!page) return false;
    const OMRSheetGeometry sheet = OMRSheetGeometry::of(page->height, questionCount);
    const double outline = sheet.outlineRadius();
    const auto ring = ringOffsets(outline - 3, outline + 3), paper = ringOffsets(outline + 4, outline + 7);
    int printed = 0;
    for (int q = 0; q < questionCount; ++q) {
        for (int j = 0; j < OMRSheetGeometry::kOptions; ++j) {
            const auto centre = sheet.centre(q, j);
            // A straightened photo's bubbles may lie a few pixels from their places: the outline is
            // looked for around each.
            bool found = false;
            for (int dy = -kOutlineSearch; dy <= kOutlineSearch && !found; dy += 2)
                for (int dx = -kOutlineSearch; dx <= kOutlineSearch && !found; dx += 2) {
                    const OMRSheetGeometry::Point at{centre.x + dx, centre.y + dy};
                    const auto inked = meanAt(*page, at, ring), around = meanAt(*page, at, paper);
                    found = inked && around && *around - *inked >= kRingContrast;
                }
            if (found) ++printed;
        }
    }
    return printed >= kPrintedShare * questionCount * OMRSheetGeometry::kOptions;
}

OMRAnswers OMRImageAnalyzer::detect(const ui::Rgba8Image& image, int questionCount) {
    const auto working = workingPage(image, questionCount);
    if (!working) return {};
    const GreyPage& page = *working;
    const OMRSheetGeometry sheet = OMRSheetGeometry::of(page.height, questionCount);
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
