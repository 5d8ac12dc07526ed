#pragma once
// SheetFinder: finds a sheet of paper in a photo and straightens it, as a document camera hands its
// pages over. OpenCV's imgproc does the work: the picture, reduced to at most kSearchSide pixels on its
// longer side, is made grey and smoothed, its edges (Canny, thickened) and, failing those, its light
// regions (Otsu's threshold) are traced as contours, and the largest contour that approxPolyDP reduces
// to a convex quadrilateral covering at least kLeastShare of the picture, its corners inside the picture
// (not on its border), is the sheet. Its corners are
// named top-left, top-right, bottom-right, bottom-left going round from the one nearest the picture's
// top-left corner, so a sheet turned less than 45° comes out upright (one turned further comes out
// turned, as a camera would hand it over). The straightened page is the quadrilateral's perspective
// warp (getPerspectiveTransform, warpPerspective) onto a rectangle as wide as its longer top or bottom
// edge and as tall as its longer side edge (both scaled down together so that neither passes the
// picture's longer side), read from the whole picture.
// A picture in which no sheet is found is a page already cropped to the sheet (a scan), used as given.
// Thread safety: pure functions; each call owns its buffers.

#include <array>
#include <optional>

#include "system/imaging/Rgba8Image.h"

namespace velmarin::platform {

struct SheetCorners {
    struct Point {
        double x = 0, y = 0;  // in pixels of the picture searched
    };
    std::array<Point, 4> points;  // top-left, top-right, bottom-right, bottom-left
};

class SheetFinder {
public:
    SheetFinder() = delete;

    static constexpr int kSearchSide = 640;
    static constexpr double kLeastShare = 0.08;

    static std::optional<SheetCorners> find(const ui::Rgba8Image& picture);
    // The sheet within `corners` of `picture`, made rectangular and upright.
    static ui::Rgba8Image straighten(const ui::Rgba8Image& picture, const SheetCorners& corners);
    // The sheet found and straightened; the picture as given when none is found.
    static ui::Rgba8Image page(const ui::Rgba8Image& picture);
};

}  // namespace velmarin::platform
