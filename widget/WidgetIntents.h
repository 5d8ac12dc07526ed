#pragma once
// The intents the extension offers by name: what `velmarin-widget intent NAME key=value…` can run.

#include "system/intents/IntentRegistry.h"

namespace velmarin {

intents::IntentRegistry widgetIntents();

}  // namespace velmarin
