#pragma once
// CameraPreview: what the page's camera (PageCamera) shows, live, with the outline of the sheet the
// document camera found in its last still drawn over it. The page draws a muted inline video that its
// camera feeds, fitted whole into the view's frame, and the outline as an SVG polygon in the still's
// pixels fitted the same way, so it lies on the sheet. A view with no camera open shows its black ground.
// Thread safety: built on the main actor.

#include <array>
#include <optional>

#include "ui/View.h"

namespace velmarin::ui {

struct CameraOutline {
    int stillWidth = 0, stillHeight = 0;
    std::array<std::array<double, 2>, 4> corners{};  // in the still's pixels, going round
};

View CameraPreview(std::optional<CameraOutline> outline);

}  // namespace velmarin::ui
