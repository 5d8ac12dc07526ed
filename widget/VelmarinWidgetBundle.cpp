/*
 * Lists the extension's members in order: the due-card widget, the rapid-review live activity,
 * then the rapid-review control.
 */
#include "VelmarinWidgetBundle.h"

#include "DueCardWidget.h"
#include "RapidReviewControl.h"
#include "RapidReviewLiveActivity.h"

namespace velmarin {

std::vector<widgets::BundleMember> VelmarinWidgetBundle::body() {
    return {DueCardWidget::body(), RapidReviewLiveActivity::body(), RapidReviewControl::body()};
}

}  // namespace velmarin
