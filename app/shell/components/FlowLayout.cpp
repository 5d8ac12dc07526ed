#include "shell/components/FlowLayout.h"

#include <algorithm>

namespace velmarin {

FlowLayout::Arrangement FlowLayout::arrange(const ui::ProposedSize& proposal,
                                            const std::vector<ui::Size>& subviews) const {
    const double available = proposal.width.value_or(ui::infinity);
    const double rowGap = rowSpacing.value_or(spacing);
    Arrangement result;
    if (subviews.empty()) return result;
    double x = 0, y = 0, rowHeight = 0, widest = 0;
    for (const ui::Size& size : subviews) {
        // Ends exactly at the available width: stays. First of a row: stays, however wide.
        if (x > 0 && x + size.width > available) {
            y = (rowGap + rowHeight) + y;
            x = 0;
            rowHeight = 0;
        }
        result.positions.push_back({x, y});
        x = (spacing + size.width) + x;
        rowHeight = std::max(rowHeight, size.height);
        widest = std::max(widest, x - spacing);  // the right edge, without the trailing gap
    }
    result.size = {widest, y + rowHeight};
    return result;
}

ui::Size FlowLayout::sizeThatFits(const ui::ProposedSize& proposal, const std::vector<ui::Size>& subviews) const {
    return arrange(proposal, subviews).size;
}

void FlowLayout::placeSubviews(ui::Point boundsOrigin, const ui::ProposedSize& proposal,
                               const std::vector<ui::Size>& subviews,
                               const std::function<void(std::size_t, ui::Point)>& place) const {
    const Arrangement arrangement = arrange(proposal, subviews);
    for (std::size_t i = 0; i < arrangement.positions.size(); ++i)
        place(i, {boundsOrigin.x + arrangement.positions[i].x, boundsOrigin.y + arrangement.positions[i].y});
}

ui::View FlowLayout::operator()(std::vector<ui::View> children) const {
    return ui::FlowStack(spacing, rowSpacing.value_or(spacing), std::move(children));
}

}  // namespace velmarin
