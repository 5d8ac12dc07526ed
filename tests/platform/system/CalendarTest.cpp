/*
 * Checks Calendar's local-day and clock-change arithmetic over WallTime values, writing times as
 * ISO 8601 UTC strings through the helpers at and iso. zone builds a calendar by zone name, and
 * ScopedTZ sets the TZ variable for one case and restores it afterwards. The tests cover zone
 * choice from TZ, local days and components in Tokyo, Berlin's clock changes, and sums that leave
 * the range WallTime can hold.
 */
#include "system/Calendar.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

#include "system/DateCoding.h"

namespace velmarin::platform {
namespace {

using namespace std::chrono;

// A failed parse is reported and gives WallTime{}, so the test carries on rather than stopping.
WallTime at(const char* iso) {
    auto time = parseIso8601(iso, Fraction::without);
    EXPECT_TRUE(time) << iso;
    return time.value_or(WallTime{});
}

// An empty result prints as "none", so sums the clock cannot hold compare as plain strings.
std::string iso(std::optional<WallTime> time) { return time ? formatIso8601(*time, Fraction::without) : "none"; }

// An unknown name fails the test but still returns the UTC calendar so the checks can run.
Calendar zone(const char* name) {
    auto calendar = Calendar::inZone(name);
    EXPECT_TRUE(calendar) << name;
    return calendar ? *calendar : Calendar::utc();
}

// Sets TZ, or unsets it for a null value, and on destruction puts back the earlier value or unsets
// it if there was none.
class ScopedTZ {
public:
    explicit ScopedTZ(const char* value) {
        if (const char* old = std::getenv("TZ")) previous_ = old;
        if (value) ::setenv("TZ", value, 1);
        else ::unsetenv("TZ");
    }
    ~ScopedTZ() {
        if (previous_) ::setenv("TZ", previous_->c_str(), 1);
        else ::unsetenv("TZ");
    }

private:
    std::optional<std::string> previous_;
};

TEST(Calendar, CurrentFollowsTZWhenItNamesAZone) {
    struct Case { const char* tz; const char* zone; };
    // A leading colon and a full zoneinfo path both name the zone; an unknown name or an empty TZ
    // falls back to Etc/UTC.
    const Case cases[] = {
        {"Asia/Tokyo", "Asia/Tokyo"},
        {":Europe/Berlin", "Europe/Berlin"},
        {"/usr/share/zoneinfo/Asia/Ho_Chi_Minh", "Asia/Ho_Chi_Minh"},
        {"Nowhere/Atlantis", "Etc/UTC"},
        {"", "Etc/UTC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tz);
        ScopedTZ tz(c.tz);
        EXPECT_EQ(Calendar::current().zoneName(), c.zone);
    }
    // inZone itself refuses an unknown name instead of falling back.
    EXPECT_FALSE(Calendar::inZone("Nowhere/Atlantis"));
    EXPECT_EQ(Calendar::inZone("Nowhere/Atlantis").error().code, "unknown-zone");
}

TEST(Calendar, DaysAndComponentsAreLocal) {
    const Calendar tokyo = zone("Asia/Tokyo");
    // Tokyo is UTC+9, so 14:59:59Z on the 15th is 23:59:59 local on the 15th, whose midnight is
    // 15:00Z the day before.
    EXPECT_EQ(iso(tokyo.startOfDay(at("2026-01-15T14:59:59Z"))), "2026-01-14T15:00:00Z");
    EXPECT_EQ(iso(tokyo.startOfDay(at("2026-01-15T15:00:00Z"))), "2026-01-15T15:00:00Z");
    EXPECT_TRUE(tokyo.isSameDay(at("2026-01-15T15:00:00Z"), at("2026-01-16T14:59:59Z")));
    EXPECT_FALSE(tokyo.isSameDay(at("2026-01-15T14:59:59Z"), at("2026-01-15T15:00:00Z")));

    // 15:30:45Z on 28 February is 00:30:45 on 1 March in Tokyo; 2026 has no 29 February.
    const DateComponents parts = tokyo.components(at("2026-02-28T15:30:45Z"));
    EXPECT_EQ(parts.date, year{2026} / March / day{1});
    EXPECT_EQ(parts.hour, 0);
    EXPECT_EQ(parts.minute, 30);
    EXPECT_EQ(parts.second, 45);
    EXPECT_EQ(tokyo.localDay(at("2026-02-28T15:30:45Z")), sys_days{year{2026} / March / day{1}});
    // Before 1970 the seconds count down: the day must still be the local one.
    EXPECT_EQ(Calendar::utc().components(at("1969-12-31T23:59:59Z")).date, year{1969} / December / day{31});
}

// Berlin: 29 March 2026 has 23 hours (02:00 becomes 03:00), 25 October 2026 has 25.
TEST(Calendar, ClockChangesAddHoursElapsedAndDaysOnTheWallClock) {
    const Calendar berlin = zone("Europe/Berlin");
    // Berlin is UTC+1 before the change, so midnight on the 29th is 23:00Z on the 28th.
    const WallTime march29 = *berlin.startOfDay(at("2026-03-29T12:00:00Z"));
    EXPECT_EQ(iso(march29), "2026-03-28T23:00:00Z");
    // Eight elapsed hours reach 07:00Z, which after the change at UTC+2 shows as 09:00.
    EXPECT_EQ(iso(berlin.addingHours(8, march29)), "2026-03-29T07:00:00Z");  // 09:00 on the new clock
    // The next midnight falls at UTC+2, 22:00Z, only 23 hours later.
    EXPECT_EQ(iso(berlin.addingDays(1, march29)), "2026-03-29T22:00:00Z");   // next midnight, 23 h later
    EXPECT_EQ(berlin.components(*berlin.addingHours(8, march29)).hour, 9);
    // 02:30 on the 28th plus a day is a time the clock skips: as far past the gap, 03:30.
    EXPECT_EQ(iso(berlin.addingDays(1, at("2026-03-28T01:30:00Z"))), "2026-03-29T01:30:00Z");
    // 01:30Z on the 29th reads 03:30 on the new clock, the skipped 02:30 moved past the gap.
    EXPECT_EQ(berlin.components(at("2026-03-29T01:30:00Z")).hour, 3);
    // 02:30 on the 24th of October plus a day is a time the clock shows twice: the first.
    EXPECT_EQ(iso(berlin.addingDays(1, at("2026-10-24T00:30:00Z"))), "2026-10-25T00:30:00Z");
    // Midnight on 25 October is still on summer time, 22:00Z the day before; the next midnight
    // falls on winter time at 23:00Z, 25 hours on.
    const WallTime october25 = *berlin.startOfDay(at("2026-10-25T12:00:00Z"));
    EXPECT_EQ(berlin.addingDays(1, october25).value() - october25, 25h);
    // A day back lands on midnight of the 24th, also on summer time, 24 hours earlier.
    EXPECT_EQ(iso(berlin.addingDays(-1, october25)), "2026-10-23T22:00:00Z");
}

TEST(Calendar, SumsTheClockCannotHoldAreNone) {
    const Calendar utc = Calendar::utc();
    const WallTime now = at("2026-01-15T09:00:00Z");
    // Sums that overflow 64-bit hours give none rather than wrapping around.
    EXPECT_EQ(iso(utc.addingHours(std::numeric_limits<std::int64_t>::max(), now)), "none");
    EXPECT_EQ(iso(utc.addingHours(std::numeric_limits<std::int64_t>::min(), now)), "none");
    // 2,000,000 hours is 83,333 days and 8 hours, so 09:00 becomes 17:00.
    EXPECT_EQ(iso(utc.addingHours(2'000'000, now)), "2254-03-14T17:00:00Z");
    // The end of WallTime's range lies between this sum and the one above.
    EXPECT_EQ(iso(utc.addingHours(3'000'000, now)), "none");
    EXPECT_EQ(iso(utc.addingDays(std::numeric_limits<std::int64_t>::max(), now)), "none");
    // 100,000 days, about 274 years, also lands beyond that end.
    EXPECT_EQ(iso(utc.addingDays(100'000, now)), "none");
    // The clock's first day starts before the clock does.
    EXPECT_EQ(iso(utc.startOfDay(WallTime::min() + 1s)), "none");
    const WallTime last = WallTime::max();
    // A day past the greatest WallTime cannot be held in any zone.
    EXPECT_EQ(iso(zone("Asia/Tokyo").addingDays(1, last)), "none");
}

}  // namespace
}  // namespace velmarin::platform
