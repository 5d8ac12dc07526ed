#include "VelmarinWidgetBundle.h"

#include "DueCardWidget.h"
#include "RapidReviewControl.h"

namespace velmarin {

std::vector<widgets::BundleMember> VelmarinWidgetBundle::body() {
    return {DueCardWidget::body(), RapidReviewControl::body()};
}

}  // namespace velmarin
