#pragma once
// Calendar: Gregorian days and hours in one time zone, the way the program counts "today": streak
// days, progress day keys, the passive-notification window and forecast labels all use one calendar.
//
// Calendar::current() follows TZ when it is set (a zone name of the tz database, "Asia/Tokyo", with
// or without a leading ":"), else the system's zone (/etc/localtime). TZ naming no known zone, and a
// system zone that cannot be read, give UTC and log why. POSIX rule strings ("ICT-7") are not
// zone names and fall back to UTC likewise.
//
// Hours are added as elapsed time (a day with a clock change has 23 or 25 of them); days are added
// on the wall clock (same local time on the later date; a local time skipped by a clock change
// moves forward by the gap, a repeated one takes its first occurrence). The start of a day is its
// first moment: local midnight, or the end of the gap when a clock change skips midnight.
// Answers that the wall clock's range cannot hold (nanoseconds since 1970: years 1677 to 2262) are
// none rather than overflowing.
// Thread safety: a value; the zone database is loaded once per process, safely from any thread.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "runtime/Clock.h"
#include "system/Error.h"

namespace date {
class time_zone;
}

namespace velmarin::platform {

using runtime::WallTime;

struct DateComponents {
    std::chrono::year_month_day date;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

class Calendar {
public:
    static Calendar current();
    static Calendar utc();
    // A zone of the tz database by name; "unknown-zone" when there is none.
    static Expected<Calendar> inZone(const std::string& name);

    std::string zoneName() const;

    std::optional<WallTime> startOfDay(WallTime time) const;
    std::optional<WallTime> addingHours(std::int64_t hours, WallTime time) const;
    std::optional<WallTime> addingDays(std::int64_t days, WallTime time) const;
    bool isSameDay(WallTime a, WallTime b) const;
    DateComponents components(WallTime time) const;
    // The moment of local components (an invalid date gives none); a local time that a clock change
    // skips moves forward by the gap, a repeated one takes its first occurrence, as in addingDays.
    std::optional<WallTime> date(const DateComponents& components) const;
    // The local date of `time` as a day count, for day differences.
    std::chrono::sys_days localDay(WallTime time) const;

private:
    explicit Calendar(const date::time_zone* zone) : zone_(zone) {}
    const date::time_zone* zone_;
};

}  // namespace velmarin::platform
