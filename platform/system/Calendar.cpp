#include "system/Calendar.h"

#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <string_view>

#include <date/tz.h>

#include "system/Log.h"

namespace velmarin::platform {

using namespace std::chrono;

namespace {

constexpr const char* kCalendarLog = "calendar";
constexpr std::string_view kZoneFolder = "/usr/share/zoneinfo/";

// Nanoseconds since 1970 in a wide integer, so sums of far-apart times cannot overflow before the
// range check.
using Wide = __int128;
constexpr Wide kNanosPerSecond = 1'000'000'000;

std::optional<WallTime> wallFromNanos(Wide nanos) {
    if (nanos < Wide(std::numeric_limits<WallTime::rep>::min()) || nanos > Wide(std::numeric_limits<WallTime::rep>::max()))
        return std::nullopt;
    return WallTime{WallTime::duration{static_cast<WallTime::rep>(nanos)}};
}

Wide nanosOf(WallTime time) { return time.time_since_epoch().count(); }

std::optional<WallTime> wallFromSeconds(sys_seconds seconds, Wide extraNanos = 0) {
    return wallFromNanos(Wide(seconds.time_since_epoch().count()) * kNanosPerSecond + extraNanos);
}

// The zone named by TZ: glibc reads ":Asia/Tokyo" and a path into the zone folder as well.
std::string zoneNameFromTZ(std::string_view value) {
    if (!value.empty() && value.front() == ':') value.remove_prefix(1);
    if (value.substr(0, kZoneFolder.size()) == kZoneFolder) value.remove_prefix(kZoneFolder.size());
    return std::string(value);
}

const date::time_zone* locate(const std::string& name) {
    try {
        return date::locate_zone(name);
    } catch (const std::runtime_error&) {
        return nullptr;
    }
}

}  // namespace

Calendar Calendar::utc() {
    static const date::time_zone* zone = date::locate_zone("Etc/UTC");
    return Calendar(zone);
}

Calendar Calendar::current() {
    if (const char* tz = std::getenv("TZ")) {
        const std::string name = zoneNameFromTZ(tz);
        if (const date::time_zone* zone = name.empty() ? nullptr : locate(name)) return Calendar(zone);
        Log::error(kCalendarLog, "TZ \"" + std::string(tz) + "\" names no known time zone; using UTC");
        return utc();
    }
    try {
        return Calendar(date::current_zone());
    } catch (const std::runtime_error& error) {
        Log::error(kCalendarLog, std::string("system time zone unreadable (") + error.what() + "); using UTC");
        return utc();
    }
}

Expected<Calendar> Calendar::inZone(const std::string& name) {
    if (const date::time_zone* zone = locate(name)) return Calendar(zone);
    return fail("unknown-zone", "no time zone named \"" + name + "\"");
}

std::string Calendar::zoneName() const { return std::string(zone_->name()); }

std::optional<WallTime> Calendar::startOfDay(WallTime time) const {
    const auto local = zone_->to_local(floor<seconds>(time));
    // A midnight skipped by a clock change maps to the end of the gap: the day's first moment.
    return wallFromSeconds(zone_->to_sys(floor<date::days>(local), date::choose::earliest));
}

std::optional<WallTime> Calendar::addingHours(std::int64_t hours, WallTime time) const {
    return wallFromNanos(nanosOf(time) + Wide(hours) * 3600 * kNanosPerSecond);
}

std::optional<WallTime> Calendar::addingDays(std::int64_t days, WallTime time) const {
    // Beyond the wall clock's 585 years either way the answer cannot be held anyway; the bound keeps
    // the local arithmetic below in range.
    if (days > 300'000 || days < -300'000) return std::nullopt;
    const sys_seconds whole = floor<seconds>(time);
    const Wide fraction = nanosOf(time) - Wide(whole.time_since_epoch().count()) * kNanosPerSecond;
    const auto local = zone_->to_local(whole) + date::days(static_cast<int>(days));
    // The offset in force before any change at that local time: a skipped time lands as far past the
    // gap as it lay inside it, a repeated one at its first occurrence.
    const date::local_info info = zone_->get_info(local);
    return wallFromSeconds(sys_seconds{local.time_since_epoch()} - info.first.offset, fraction);
}

bool Calendar::isSameDay(WallTime a, WallTime b) const { return localDay(a) == localDay(b); }

DateComponents Calendar::components(WallTime time) const {
    const auto local = zone_->to_local(floor<seconds>(time));
    const auto day = floor<date::days>(local);
    const date::hh_mm_ss clock{local - day};
    const date::year_month_day ymd{day};
    return {.date = year_month_day{year{int(ymd.year())}, month{unsigned(ymd.month())}, std::chrono::day{unsigned(ymd.day())}},
            .hour = int(clock.hours().count()),
            .minute = int(clock.minutes().count()),
            .second = int(clock.seconds().count())};
}

std::optional<WallTime> Calendar::date(const DateComponents& parts) const {
    if (!parts.date.ok()) return std::nullopt;
    const auto day = date::local_days{date::year{int(parts.date.year())} / unsigned(parts.date.month()) / unsigned(parts.date.day())};
    const date::local_seconds local = day + hours(parts.hour) + minutes(parts.minute) + seconds(parts.second);
    const date::local_info info = zone_->get_info(local);
    return wallFromSeconds(sys_seconds{local.time_since_epoch()} - info.first.offset);
}

sys_days Calendar::localDay(WallTime time) const {
    const auto local = zone_->to_local(floor<seconds>(time));
    return sys_days{std::chrono::days{floor<date::days>(local).time_since_epoch().count()}};
}

}  // namespace velmarin::platform
