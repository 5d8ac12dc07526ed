#pragma once
// The extension's own colours that its widget and its live activity share (the extension does not
// link the application's theme).

#include "ui/Views.h"

namespace velmarin {

// The brand's red: the name mark, the due count's capsule, the activity's keyline.
inline const ui::Color kBrandRed = ui::Color::rgb(0.72, 0.16, 0.12);

}  // namespace velmarin
