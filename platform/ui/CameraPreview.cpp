#include "ui/CameraPreview.h"

#include <cmath>
#include <string>

namespace velmarin::ui {

View CameraPreview(std::optional<CameraOutline> outline) {
    auto node = std::make_shared<Node>();
    node->kind = Kind::cameraPreview;
    if (outline && outline->stillWidth > 0 && outline->stillHeight > 0) {
        // The still's size as the drawing's view box, the corners as the polygon's points.
        node->detail = std::to_string(outline->stillWidth) + " " + std::to_string(outline->stillHeight);
        for (const auto& [x, y] : outline->corners)
            node->text += (node->text.empty() ? "" : " ") + std::to_string(std::lround(x)) + "," + std::to_string(std::lround(y));
    }
    return View(node);
}

}  // namespace velmarin::ui
