/*
 * Draws a control as an intent button labelled with its title and named symbol.
 */
#include "widgets/WidgetConfiguration.h"

#include "ui/Views.h"
#include "widgets/WidgetActions.h"

namespace velmarin::widgets {

ui::View StaticControlConfiguration::view() const { return IntentButton(action_, ui::Label(title_, systemImage_)); }

}  // namespace velmarin::widgets
