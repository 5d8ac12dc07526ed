#pragma once
// FlowLayout: sets its subviews side by side, left to right, starting a new row whenever the next one
// would cross the available width, like words in a paragraph. Subviews are measured at their ideal
// size and never narrowed; the first subview of a row never wraps. Rows share their top edge.
// Keeps no state between passes. Main actor only (a value; the arithmetic is pure).

#include <functional>
#include <optional>
#include <vector>

#include "ui/Views.h"

namespace velmarin {

struct FlowLayout {
    double spacing = 0;
    std::optional<double> rowSpacing{};  // absent: `spacing`

    // The space the rows need for the proposal's width (absent: unbounded).
    ui::Size sizeThatFits(const ui::ProposedSize& proposal, const std::vector<ui::Size>& subviews) const;
    // Places each subview at its top-leading corner, relative to the bounds' origin; the wrapping
    // width comes from the proposal, not from the bounds.
    void placeSubviews(ui::Point boundsOrigin, const ui::ProposedSize& proposal, const std::vector<ui::Size>& subviews,
                       const std::function<void(std::size_t index, ui::Point at)>& place) const;

    // The layout as a view of the given children (the page wraps them with the same rule).
    ui::View operator()(std::vector<ui::View> children) const;

private:
    struct Arrangement {
        ui::Size size;
        std::vector<ui::Point> positions;
    };
    Arrangement arrange(const ui::ProposedSize& proposal, const std::vector<ui::Size>& subviews) const;
};

}  // namespace velmarin
