#pragma once
// VelmarinWidgetBundle: the extension's entry: the widgets and controls it offers, in order. The
// widget host reads its body.

#include <vector>

#include "widgets/WidgetConfiguration.h"

namespace velmarin {

struct VelmarinWidgetBundle {
    static std::vector<widgets::BundleMember> body();
};

}  // namespace velmarin
