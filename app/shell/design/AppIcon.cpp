/*
 * Returns the SVG text held in kAppIconSvg as a view.
 */
#include "shell/design/AppIcon.h"

#include "AppIconSvg.h"

namespace velmarin {

std::string_view appIconSvg() { return kAppIconSvg; }

}  // namespace velmarin
