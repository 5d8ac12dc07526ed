#pragma once
// PassiveSchedule: the moments at which card notifications fire, from the passive settings. Evenly
// spaced inside each day's window [startHour, endHour) after the calendar's start of the day, at most
// dailyCap a day, none before one interval after `from`, over at most 31 days (the day of `from` and
// the 30 after it). On the day of `from` the moments are from + step, + 2 steps, …; on later days
// they follow the window's grid from its start.
//
// Degenerate settings give no moment: disabled, startHour ≥ endHour, intervalSeconds < 1, count < 1,
// dailyCap < 1. Whatever is stored, the answer is strictly ascending and comes in bounded time: a
// window longer than a day (endHour − startHour > 24) never repeats a moment of the day before, and
// moments at or before `from` are skipped arithmetically, not one step at a time. Sums the clock
// cannot hold end the walk with the moments found so far.
// Thread safety: a pure function.

#include <cstdint>
#include <vector>

#include "passive/PassiveConfig.h"
#include "runtime/Clock.h"
#include "system/Calendar.h"

namespace velmarin {

struct PassiveSchedule {
    PassiveSchedule() = delete;

    // At most `count` moments, all strictly later than `from`, ascending.
    static std::vector<runtime::WallTime> times(const PassiveConfig& config, runtime::WallTime from, std::int64_t count,
                                                const platform::Calendar& calendar);
};

}  // namespace velmarin
