#include "system/camera/SheetFinder.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <opencv2/imgproc.hpp>

namespace velmarin::platform {
namespace {

// The picture's pixels as an OpenCV matrix over the same bytes (no copy).
cv::Mat viewOf(const ui::Rgba8Image& picture) {
    return cv::Mat(picture.height, picture.width, CV_8UC4, const_cast<std::uint8_t*>(picture.bytes.data()), picture.stride);
}

// Whether every corner shows inside the picture: an outline along its border is the picture's own frame
// (a light picture, a scan already cropped), or a sheet the frame cuts.
bool inside(const std::vector<cv::Point>& corners, const cv::Size& size) {
    constexpr int kMargin = 2;
    for (const auto& p : corners)
        if (p.x < kMargin || p.y < kMargin || p.x >= size.width - kMargin || p.y >= size.height - kMargin) return false;
    return true;
}

// The largest convex quadrilateral among the outlines of `mask` with its corners inside the picture,
// covering at least `least` pixels.
std::optional<std::vector<cv::Point>> largestQuadrilateral(const cv::Mat& mask, double least) {
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(mask, contours, cv::RETR_LIST, cv::CHAIN_APPROX_SIMPLE);
    std::sort(contours.begin(), contours.end(),
              [](const auto& a, const auto& b) { return cv::contourArea(a) > cv::contourArea(b); });
    for (const auto& contour : contours) {
        if (cv::contourArea(contour) < least) break;
        std::vector<cv::Point> corners;
        cv::approxPolyDP(contour, corners, 0.02 * cv::arcLength(contour, true), true);
        if (corners.size() == 4 && cv::isContourConvex(corners) && cv::contourArea(corners) >= least && inside(corners, mask.size()))
            return corners;
    }
    return std::nullopt;
}

// Round the centre in the picture's clockwise sense (y grows downwards), from the corner nearest the
// picture's top-left.
SheetCorners ordered(const std::vector<cv::Point>& found, double scale) {
    cv::Point2d centre{0, 0};
    for (const auto& p : found) centre += cv::Point2d(p) * 0.25;
    std::vector<cv::Point2d> points;
    for (const auto& p : found) points.emplace_back(p);
    std::sort(points.begin(), points.end(), [&](const cv::Point2d& a, const cv::Point2d& b) {
        return std::atan2(a.y - centre.y, a.x - centre.x) < std::atan2(b.y - centre.y, b.x - centre.x);
    });
    const auto first = std::min_element(points.begin(), points.end(),
                                        [](const cv::Point2d& a, const cv::Point2d& b) { return a.x + a.y < b.x + b.y; });
    std::rotate(points.begin(), first, points.end());
    SheetCorners corners;
    for (std::size_t i = 0; i < 4; ++i) corners.points[i] = {points[i].x * scale, points[i].y * scale};
    return corners;
}

double distance(SheetCorners::Point a, SheetCorners::Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

}  // namespace

std::optional<SheetCorners> SheetFinder::find(const ui::Rgba8Image& picture) {
    if (!picture.isWellFormed()) return std::nullopt;
    const double scale = std::max(1.0, static_cast<double>(std::max(picture.width, picture.height)) / kSearchSide);
    cv::Mat small;
    cv::resize(viewOf(picture), small, cv::Size(std::max(1, static_cast<int>(picture.width / scale)), std::max(1, static_cast<int>(picture.height / scale))),
               0, 0, cv::INTER_AREA);
    cv::Mat grey;
    cv::cvtColor(small, grey, cv::COLOR_RGBA2GRAY);
    cv::GaussianBlur(grey, grey, cv::Size(5, 5), 0);
    const double least = kLeastShare * grey.rows * grey.cols;

    // Edges find a sheet on any background; a sheet whose edge is faint against a light background is
    // still the brightest region of the picture.
    cv::Mat edges;
    cv::Canny(grey, edges, 50, 150);
    cv::dilate(edges, edges, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3)));
    auto found = largestQuadrilateral(edges, least);
    if (!found) {
        cv::Mat light;
        cv::threshold(grey, light, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
        found = largestQuadrilateral(light, least);
    }
    if (!found) return std::nullopt;
    return ordered(*found, scale);
}

ui::Rgba8Image SheetFinder::straighten(const ui::Rgba8Image& picture, const SheetCorners& corners) {
    const auto& p = corners.points;
    // A turned sheet's edges may be longer than the picture's sides: the page is kept within its longer side.
    const double across = std::max(distance(p[0], p[1]), distance(p[3], p[2]));
    const double down = std::max(distance(p[0], p[3]), distance(p[1], p[2]));
    const double fit = std::min(1.0, std::max(picture.width, picture.height) / std::max({across, down, 1.0}));
    const int width = std::max(1, static_cast<int>(std::lround(across * fit)));
    const int height = std::max(1, static_cast<int>(std::lround(down * fit)));
    std::array<cv::Point2f, 4> from, to{cv::Point2f(0, 0), cv::Point2f(static_cast<float>(width), 0),
                                        cv::Point2f(static_cast<float>(width), static_cast<float>(height)),
                                        cv::Point2f(0, static_cast<float>(height))};
    for (std::size_t i = 0; i < 4; ++i) from[i] = cv::Point2f(static_cast<float>(p[i].x), static_cast<float>(p[i].y));
    ui::Rgba8Image page = ui::Rgba8Image::filled(width, height);
    cv::Mat out(height, width, CV_8UC4, page.bytes.data(), page.stride);
    cv::warpPerspective(viewOf(picture), out, cv::getPerspectiveTransform(from.data(), to.data()), out.size(), cv::INTER_LINEAR,
                        cv::BORDER_REPLICATE);
    return page;
}

ui::Rgba8Image SheetFinder::page(const ui::Rgba8Image& picture) {
    const auto corners = find(picture);
    return corners ? straighten(picture, *corners) : picture;
}

}  // namespace velmarin::platform
