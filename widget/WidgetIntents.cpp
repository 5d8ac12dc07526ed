/*
 * Registers the two intents the extension runs by name: the card rating and the rapid-review
 * launch.
 */
#include "WidgetIntents.h"

#include "RapidReviewControl.h"
#include "RateCardIntent.h"

namespace velmarin {

intents::IntentRegistry widgetIntents() {
    intents::IntentRegistry registry;
    registry.add<RateCardIntent>();
    registry.add<LaunchRapidIntent>();
    return registry;
}

}  // namespace velmarin
