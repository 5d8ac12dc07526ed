/*
 * Checks the trigger's time components first. A trigger with a full date is then turned directly
 * into a moment by the calendar. Any other trigger is treated as a daily time: the code tries that
 * time on after's local day and the next two days, and returns the first moment strictly later
 * than after.
 */
#include "system/notifications/TriggerDates.h"

namespace velmarin::platform {

namespace {

bool inRange(const std::optional<int>& value, int low, int high) { return !value || (*value >= low && *value <= high); }

}  // namespace

std::optional<WallTime> nextFireDate(const CalendarTrigger& trigger, WallTime after, const Calendar& calendar) {
    // An absent component passes this check; only a present component outside its range gives
    // none.
    if (!inRange(trigger.hour, 0, 23) || !inRange(trigger.minute, 0, 59) || !inRange(trigger.second, 0, 59)) return std::nullopt;
    DateComponents parts{.date = {}, .hour = trigger.hour.value_or(0), .minute = trigger.minute.value_or(0), .second = trigger.second.value_or(0)};
    // A trigger that lacks any one of year, month or day is handled as a daily time, and its other
    // date components are ignored.
    if (trigger.year && trigger.month && trigger.day) {
        if (*trigger.month < 1 || *trigger.month > 12 || *trigger.day < 1 || *trigger.day > 31) return std::nullopt;
        parts.date = std::chrono::year{*trigger.year} / std::chrono::month{unsigned(*trigger.month)} /
                     std::chrono::day{unsigned(*trigger.day)};
        return calendar.date(parts);
    }
    // A daily time: today's, else tomorrow's. Two days cover a moment pushed past midnight by a gap.
    const std::chrono::year_month_day today{calendar.localDay(after)};
    // For example, with after at 23:59:30 local and a trigger of 09:00, today's 09:00 is not later
    // than after, so tomorrow's 09:00 is returned. The third day is there for a moment that a gap
    // pushes past midnight.
    for (int ahead = 0; ahead < 3; ++ahead) {
        parts.date = std::chrono::year_month_day{std::chrono::sys_days{today} + std::chrono::days{ahead}};
        auto moment = calendar.date(parts);
        // If the calendar cannot form a day's moment, the search stops and answers none rather
        // than trying the next day.
        if (!moment) return std::nullopt;
        if (*moment > after) return moment;
    }
    return std::nullopt;
}

}  // namespace velmarin::platform
