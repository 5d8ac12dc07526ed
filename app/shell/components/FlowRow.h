#pragma once
// FlowRow: the practice card's wrapping row of mora chips. Subviews keep their ideal size and go left to
// right; one that would cross the width W starts a new row `spacing` below the tallest of the row
// before, unless it is the first of its row (it then overhangs). A subview ending exactly at W stays.
// The row always reports the whole proposed width W (unbounded without a proposed width, when every
// subview stays on one row) and a height ending at the bottom of its last row.
// arrange() is that rule as numbers; the page wraps the same way by the browser's flex layout, which
// the browser tests hold to arrange()'s numbers. Main actor only (a value); the arithmetic is pure.

#include <optional>
#include <vector>

#include "ui/Views.h"

namespace velmarin {

struct FlowRow {
    double spacing = 0;

    struct Arrangement {
        ui::Size size;
        std::vector<ui::Point> positions;  // each subview's top-left corner, one per subview
    };

    // `proposedWidth` absent: no width was proposed. `subviews`: each subview's ideal size, in order.
    Arrangement arrange(std::optional<double> proposedWidth, const std::vector<ui::Size>& subviews) const;
    ui::Size sizeThatFits(std::optional<double> proposedWidth, const std::vector<ui::Size>& subviews) const;
    // Every subview's top-left corner inside `bounds`, laid out for the bounds' width.
    std::vector<ui::Point> placeSubviews(ui::Point origin, ui::Size bounds, const std::vector<ui::Size>& subviews) const;

    // The row as a view of the given children, as wide as its container.
    ui::View operator()(std::vector<ui::View> children) const;
};

}  // namespace velmarin
