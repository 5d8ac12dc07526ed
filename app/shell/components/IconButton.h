#pragma once
// iconButton: a plain button that shows only an image (a symbol), with a 44-point target and the label
// that assistive technology reads for it. Main actor only.

#include <functional>
#include <string>

#include "ui/Views.h"

namespace velmarin {

ui::View iconButton(ui::View image, std::function<void()> action, std::string label);

}  // namespace velmarin
