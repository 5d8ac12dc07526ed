/*
 * arrange() computes the wrapping layout once, and both the reported size and the placed positions
 * come from it, so measuring and placing agree. operator() builds the view with one spacing
 * between items and between rows.
 */
#include "shell/components/FlowRow.h"

#include <algorithm>

namespace velmarin {

FlowRow::Arrangement FlowRow::arrange(std::optional<double> proposedWidth, const std::vector<ui::Size>& subviews) const {
    const double width = proposedWidth.value_or(ui::infinity);
    double x = 0, y = 0, rowHeight = 0;
    Arrangement arrangement;
    arrangement.positions.reserve(subviews.size());
    for (const ui::Size& size : subviews) {
        // x > 0 keeps a row's first subview in place however wide. Example: width 100, spacing 8,
        // sizes 60 and 40: the second starts at x 68 and would end at 108, so it moves to a new
        // row at y = 0 + row height + 8.
        if (x > 0 && x + size.width > width) {
            y += rowHeight + spacing;
            x = 0;
            rowHeight = 0;
        }
        arrangement.positions.push_back({x, y});
        rowHeight = std::max(rowHeight, size.height);
        x += size.width + spacing;
    }
    arrangement.size = {width, y + rowHeight};
    return arrangement;
}

ui::Size FlowRow::sizeThatFits(std::optional<double> proposedWidth, const std::vector<ui::Size>& subviews) const {
    return arrange(proposedWidth, subviews).size;
}

std::vector<ui::Point> FlowRow::placeSubviews(ui::Point origin, ui::Size bounds, const std::vector<ui::Size>& subviews) const {
    std::vector<ui::Point> placed = arrange(bounds.width, subviews).positions;
    for (ui::Point& point : placed) point = {origin.x + point.x, origin.y + point.y};
    return placed;
}

ui::View FlowRow::operator()(std::vector<ui::View> children) const {
    return ui::FlowStack(spacing, spacing, std::move(children)).frame({.maxWidth = ui::infinity, .alignment = ui::Alignment::topLeading()});
}

}  // namespace velmarin
