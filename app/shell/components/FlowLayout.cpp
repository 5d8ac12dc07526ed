/*
 * Wraps the children in a flow stack whose row spacing defaults to the item spacing.
 */
#include "shell/components/FlowLayout.h"

namespace velmarin {

ui::View FlowLayout::operator()(std::vector<ui::View> children) const {
    return ui::FlowStack(spacing, rowSpacing.value_or(spacing), std::move(children));
}

}  // namespace velmarin
