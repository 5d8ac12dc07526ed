#include "exam/OMRImageAnalyzer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <functional>
#include <cstdio>
#include <optional>
#include <vector>

#include "exam/AreaResampler.h"
#include "exam/OMRSheetGeometry.h"

namespace velmarin {
namespace {

constexpr int kWidth = OMRImageAnalyzer::kPageWidth;
constexpr float kRed = 0.299f, kGreen = 0.587f, kBlue = 0.114f;
constexpr float kPaper = 255.0f;
// Sectors of an outline's ring that may show no ink: a photo's blur and slant lose a part of a thin ring.
constexpr std::size_t kLostSectors = 2;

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

// The pixels of a ring around a centre, each with the sector (of kSectors, by its angle) it lies in.
// The ring may be an ellipse `squash` times as tall as wide: a sheet photographed at a slant comes
// out of straightening a little shorter (or taller) than it is, and its circles with it.
struct Ring {
    static constexpr int kSectors = 8;
    struct Pixel {
        int dx = 0, dy = 0, sector = 0;
    };
    std::vector<Pixel> pixels;

    // Between `inner` and `outer` (inclusive) from the centre, across.
    Ring(double inner, double outer, double squash) {
        const int reach = static_cast<int>(std::ceil(outer * std::max(1.0, squash)));
        for (int dy = -reach; dy <= reach; ++dy)
            for (int dx = -reach; dx <= reach; ++dx) {
                const double across = dy / squash, d = std::hypot(dx, across);
                if (d < inner || d > outer) continue;
                const double turn = (std::atan2(across, dx) + M_PI) / (2 * M_PI);
                pixels.push_back({dx, dy, std::min(kSectors - 1, static_cast<int>(turn * kSectors))});
            }
    }

    // The mean grey of each sector around `centre`, over the pixels on the page; none when a sector
    // has none there.
    std::optional<std::array<float, kSectors>> sectorMeans(const GreyPage& page, OMRSheetGeometry::Point centre) const {
        std::array<float, kSectors> sums{};
        std::array<int, kSectors> counts{};
        for (const Pixel& p : pixels) {
            const int x = centre.x + p.dx, y = centre.y + p.dy;
            if (x < 0 || x >= kWidth || y < 0 || y >= page.height) continue;
            sums[static_cast<std::size_t>(p.sector)] += page.grey[static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)];
            ++counts[static_cast<std::size_t>(p.sector)];
        }
        for (std::size_t i = 0; i < sums.size(); ++i) {
            if (counts[i] == 0) return std::nullopt;
            sums[i] /= static_cast<float>(counts[i]);
        }
        return sums;
    }
};

// An outline's thin ring and the paper round it, at one radius and squash.
struct OutlineShape {
    Ring ring, paper;
    OutlineShape(double radius, double squash) : ring(radius - 1, radius + 1, squash), paper(radius + 3, radius + 6, squash) {}
};

// The shapes an outline of `radius` may take on a page: a pixel either side of its radius, and
// squashed by the slant of a photo.
std::vector<OutlineShape> outlineShapes(double radius) {
    std::vector<OutlineShape> shapes;
    for (double squash : {1.0, 0.9, 1.1, 0.8, 1.2})
        for (double r : {radius, radius - 1, radius + 1}) shapes.emplace_back(r, squash);
    return shapes;
}

// Whether `shape` lies round `centre` within kOutlineSearch pixels: its thin ring darker than the paper
// around it by kRingContrast in every sector but kLostSectors. A mark fills the ring too; a letter or a
// line crossing the place darkens a sector or two, not six.
bool outlinedAs(const GreyPage& page, OMRSheetGeometry::Point centre, const OutlineShape& shape) {
    for (int dy = -OMRImageAnalyzer::kOutlineSearch; dy <= OMRImageAnalyzer::kOutlineSearch; ++dy)
        for (int dx = -OMRImageAnalyzer::kOutlineSearch; dx <= OMRImageAnalyzer::kOutlineSearch; ++dx) {
            const OMRSheetGeometry::Point at{centre.x + dx, centre.y + dy};
            const auto inked = shape.ring.sectorMeans(page, at);
            const auto around = shape.paper.sectorMeans(page, at);
            if (!inked || !around) continue;
            float light = 0;
            for (float mean : *around) light += mean / Ring::kSectors;
            // The third palest sector: a ring two sectors of which a photo lost still counts.
            auto sorted = *inked;
            std::sort(sorted.begin(), sorted.end(), std::greater<>());
            const float palest = sorted[kLostSectors];
            if (light - palest >= OMRImageAnalyzer::kRingContrast) return true;
        }
    return false;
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
    const auto shapes = outlineShapes(sheet.outlineRadius());
    const int bubbles = questionCount * OMRSheetGeometry::kOptions;
    const int needed = static_cast<int>(std::ceil(kPrintedShare * bubbles));
    int printed = 0, missed = 0;
    std::size_t last = 0;  // the shape the last outline had: the next one most likely has it too
    for (int q = 0; q < questionCount; ++q)
        for (int j = 0; j < OMRSheetGeometry::kOptions; ++j) {
            const auto centre = sheet.centre(q, j);
            bool found = outlinedAs(*page, centre, shapes[last]);
            for (std::size_t i = 0; i < shapes.size() && !found; ++i)
                if (i != last && outlinedAs(*page, centre, shapes[i])) found = true, last = i;
            found ? ++printed : ++missed;
            if (printed >= needed) return true;
            if (missed > bubbles - needed) return false;
        }
    return false;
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
