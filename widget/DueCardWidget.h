#pragma once
// DueCardWidget: the widget that shows the next due card, in five families, on a warm paper-white
// container. Its kind is also what a rating from the widget reloads, so the two never differ.

#include <string_view>

#include "widgets/WidgetConfiguration.h"

namespace velmarin {

struct DueCardWidget {
    static constexpr std::string_view kind = "DueCardWidget";
    static widgets::StaticConfiguration body();
};

}  // namespace velmarin
