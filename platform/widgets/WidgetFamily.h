#pragma once
// WidgetFamily: the shapes a widget can take, with the sizes a phone gives them (points), which the
// board that stands in for the home and lock screens draws them at. A family has a name for code
// (identifiers, logs) and a Vietnamese label the board shows the learner.
// Thread safety: pure values.

#include <string_view>
#include <vector>

#include "ui/Style.h"

namespace velmarin::widgets {

enum class WidgetFamily {
    systemSmall,
    systemMedium,
    systemLarge,
    systemExtraLarge,
    accessoryCircular,
    accessoryRectangular,
    accessoryInline,
};

std::string_view familyName(WidgetFamily family);
std::string_view familyLabel(WidgetFamily family);
ui::Size phoneSize(WidgetFamily family);

}  // namespace velmarin::widgets
