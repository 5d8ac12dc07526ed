/*
 * Builds a camera preview node. Given an outline whose still has a positive width and height, it
 * stores the still's size as the viewBox and the corners as rounded "x,y" pairs joined by spaces;
 * for example, (10.4, 20.6) becomes "10,21". Any other outline leaves both strings empty.
 */
#include "ui/CameraPreview.h"

#include <cmath>
#include <string>

namespace velmarin::ui {

View CameraPreview(std::optional<CameraOutline> outline) {
    auto node = std::make_shared<Node>();
    node->kind = Kind::cameraPreview;
    CameraPreviewData data;
    if (outline && outline->stillWidth > 0 && outline->stillHeight > 0) {
        data.viewBox = std::to_string(outline->stillWidth) + " " + std::to_string(outline->stillHeight);
        for (const auto& [x, y] : outline->corners)
            data.points += (data.points.empty() ? "" : " ") + std::to_string(std::lround(x)) + "," + std::to_string(std::lround(y));
    }
    node->data = std::move(data);
    return View(node);
}

}  // namespace velmarin::ui
