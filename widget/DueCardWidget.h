#pragma once
// DueCardWidget: the widget that shows the next due card. Its kind is also what a rating from the
// widget reloads, so the two never differ.

#include <string_view>

namespace velmarin {

struct DueCardWidget {
    static constexpr std::string_view kind = "DueCardWidget";
};

}  // namespace velmarin
