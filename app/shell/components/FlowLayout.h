#pragma once
// FlowLayout: sets its subviews side by side, left to right, starting a new row whenever the next one
// would cross the available width, like words in a paragraph. Subviews keep their ideal size and are
// never narrowed; the first subview of a row never wraps, however wide; a subview ending exactly at the
// width stays in its row; rows share their top edge and stand `rowSpacing` apart (absent: `spacing`).
// The page places the subviews by the browser's wrapping flex layout, which follows exactly this rule;
// the browser tests check it against the worked numbers. Main actor only (a value).

#include <optional>
#include <vector>

#include "ui/Views.h"

namespace velmarin {

struct FlowLayout {
    double spacing = 0;
    std::optional<double> rowSpacing{};  // absent: `spacing`

    // The layout as a view of the given children.
    ui::View operator()(std::vector<ui::View> children) const;
};

}  // namespace velmarin
