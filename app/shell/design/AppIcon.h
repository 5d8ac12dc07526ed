#pragma once
// The application's icon as an SVG document: the seal square with 学, in the seal and washi colours.
// The page server serves it as the page's icon; app/velmarin.svg, installed with the desktop entry,
// is its source. Thread safety: any thread (a constant).

#include <string_view>

namespace velmarin {

std::string_view appIconSvg();

}  // namespace velmarin
