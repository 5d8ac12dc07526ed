#pragma once
// nextFireDate: when a calendar trigger fires next, in a calendar's time zone.
//   - With a year, month and day: that one moment (the trigger names a single date), whatever `after`.
//   - Otherwise: the first moment strictly after `after` whose local hour, minute and second equal the
//     trigger's (absent hour/minute/second: 0); a daily time that a clock change skips that day fires
//     as far past the gap as it lay inside it (02:30 on a spring change fires at 03:30).
// None when the components name no moment (month 13, hour 25) or the clock cannot hold it.
// Thread safety: a pure function.

#include <optional>

#include "system/Calendar.h"
#include "system/notifications/UserNotification.h"

namespace velmarin::platform {

std::optional<WallTime> nextFireDate(const CalendarTrigger& trigger, WallTime after, const Calendar& calendar);

}  // namespace velmarin::platform
