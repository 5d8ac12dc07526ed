/*
 * Draws a static control as an intent button labelled with its title and system image.
 */
#include "system/widgets/WidgetConfiguration.h"

#include "system/widgets/WidgetActions.h"
#include "ui/Views.h"

namespace velmarin::widgets {

ui::View StaticControlConfiguration::view() const { return IntentButton(action_, ui::Label(title_, systemImage_)); }

}  // namespace velmarin::widgets
