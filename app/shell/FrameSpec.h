#pragma once
// FrameSpec: a frame modifier written with designated initializers, every field optional:
// `.frame(FrameSpec{.maxWidth = ui::infinity, .alignment = ui::Alignment::leading()})`.

#include <optional>

#include "ui/View.h"

namespace velmarin {

struct FrameSpec {
    std::optional<double> width{}, height{}, minWidth{}, maxWidth{}, minHeight{}, maxHeight{};
    ui::Alignment alignment{};

    operator ui::mod::Frame() const {  // NOLINT: used where a frame is expected
        ui::mod::Frame frame{};
        frame.width = width;
        frame.height = height;
        frame.minWidth = minWidth;
        frame.maxWidth = maxWidth;
        frame.minHeight = minHeight;
        frame.maxHeight = maxHeight;
        frame.alignment = alignment;
        return frame;
    }
};

}  // namespace velmarin
