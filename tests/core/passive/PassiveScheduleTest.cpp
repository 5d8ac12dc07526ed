#include "passive/PassiveSchedule.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "system/DateCoding.h"

namespace velmarin {
namespace {

using namespace std::chrono_literals;
using runtime::WallTime;

WallTime at(const char* iso) {
    auto time = platform::parseIso8601(iso, platform::Fraction::without);
    EXPECT_TRUE(time) << iso;
    return time.value_or(WallTime{});
}

std::string iso(WallTime time) { return platform::formatIso8601(time, platform::Fraction::without); }

platform::Calendar zone(const char* name) {
    auto calendar = platform::Calendar::inZone(name);
    EXPECT_TRUE(calendar) << name;
    return calendar ? *calendar : platform::Calendar::utc();
}

std::vector<std::string> isoList(const std::vector<WallTime>& times) {
    std::vector<std::string> out;
    for (WallTime time : times) out.push_back(iso(time));
    return out;
}

// Tokyo keeps no daylight saving: local hours are UTC + 9 all year.
TEST(PassiveSchedule, MomentsFollowTheWindowTheCapAndTheDayOfScheduling) {
    const platform::Calendar tokyo = zone("Asia/Tokyo");
    struct Case {
        const char* name;
        std::function<void(PassiveConfig&)> change;
        const char* from;
        std::int64_t count;
        std::size_t size;
        const char* first;
        const char* last;
    };
    const auto keep = [](PassiveConfig&) {};
    const Case cases[] = {
        // 40 today (the cap, though the window holds 47) from 10:22 every 15 minutes, then 24 tomorrow.
        {"defaults from 10:07", keep, "2026-01-15T10:07:00+09:00", 64, 64, "2026-01-15T01:22:00Z", "2026-01-16T04:45:00Z"},
        {"one step after from, not the window start", keep, "2026-01-15T07:55:00+09:00", 1, 1, "2026-01-14T23:10:00Z", "2026-01-14T23:10:00Z"},
        {"after the window: tomorrow's start", keep, "2026-01-15T23:00:00+09:00", 1, 1, "2026-01-15T23:00:00Z", "2026-01-15T23:00:00Z"},
        {"from + step at the window end", keep, "2026-01-15T21:45:00+09:00", 1, 1, "2026-01-15T23:00:00Z", "2026-01-15T23:00:00Z"},
        {"one a day over 31 days", [](PassiveConfig& c) { c.startHour = 8; c.endHour = 9; c.intervalSeconds = 3600; },
         "2026-01-15T00:00:00+09:00", 64, 31, "2026-01-14T23:00:00Z", "2026-02-13T23:00:00Z"},
        {"a day's step: nothing on day 0", [](PassiveConfig& c) { c.intervalSeconds = 86400; },
         "2026-01-15T10:00:00+09:00", 64, 30, "2026-01-15T23:00:00Z", "2026-02-13T23:00:00Z"},
        {"count 1", keep, "2026-01-15T10:07:00+09:00", 1, 1, "2026-01-15T01:22:00Z", "2026-01-15T01:22:00Z"},
        {"a step no clock holds: one a day at the start", [](PassiveConfig& c) { c.intervalSeconds = INT64_MAX; },
         "2026-01-15T10:07:00+09:00", 64, 30, "2026-01-15T23:00:00Z", "2026-02-13T23:00:00Z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PassiveConfig config;
        c.change(config);
        const auto times = PassiveSchedule::times(config, at(c.from), c.count, tokyo);
        ASSERT_EQ(times.size(), c.size);
        EXPECT_EQ(iso(times.front()), c.first);
        EXPECT_EQ(iso(times.back()), c.last);
        for (std::size_t i = 1; i < times.size(); ++i) EXPECT_LT(times[i - 1], times[i]);
    }

    // The first day's 40 and the second day's grid, moment by moment at the seam.
    const auto times = PassiveSchedule::times(PassiveConfig{}, at("2026-01-15T10:07:00+09:00"), 64, tokyo);
    EXPECT_EQ(iso(times[39]), "2026-01-15T11:07:00Z");  // 20:07 local
    EXPECT_EQ(iso(times[40]), "2026-01-15T23:00:00Z");  // 08:00 local
    EXPECT_EQ(iso(times[41]), "2026-01-15T23:15:00Z");
}

TEST(PassiveSchedule, DegenerateSettingsGiveNothing) {
    const platform::Calendar tokyo = zone("Asia/Tokyo");
    const std::function<void(PassiveConfig&)> changes[] = {
        [](PassiveConfig& c) { c.enabled = false; },
        [](PassiveConfig& c) { c.startHour = c.endHour = 8; },
        [](PassiveConfig& c) { c.startHour = 23; c.endHour = 5; },
        [](PassiveConfig& c) { c.intervalSeconds = 0; },
        [](PassiveConfig& c) { c.intervalSeconds = -900; },
        [](PassiveConfig& c) { c.dailyCap = 0; },
        [](PassiveConfig& c) { c.dailyCap = -3; },
        [](PassiveConfig& c) { c.startHour = 3'000'000; c.endHour = 3'000'001; },  // past the clock's range
        [](PassiveConfig& c) { c.startHour = INT64_MIN; c.endHour = INT64_MAX; c.intervalSeconds = 1; },
    };
    int index = 0;
    for (const auto& change : changes) {
        SCOPED_TRACE(index++);
        PassiveConfig config;
        change(config);
        EXPECT_TRUE(PassiveSchedule::times(config, at("2026-01-15T10:07:00+09:00"), 64, tokyo).empty());
    }
    EXPECT_TRUE(PassiveSchedule::times(PassiveConfig{}, at("2026-01-15T10:07:00+09:00"), 0, tokyo).empty());
    EXPECT_TRUE(PassiveSchedule::times(PassiveConfig{}, at("2026-01-15T10:07:00+09:00"), -1, tokyo).empty());
}

TEST(PassiveSchedule, WindowsLongerThanADayNeverRepeatAMoment) {
    PassiveConfig config;
    config.startHour = 0;
    config.endHour = 48;  // each day's window reaches into the next day's
    config.intervalSeconds = 3600;
    config.dailyCap = 100;
    const auto times = PassiveSchedule::times(config, at("2026-01-15T00:30:00+09:00"), 64, zone("Asia/Tokyo"));
    ASSERT_EQ(times.size(), 64u);
    EXPECT_EQ(iso(times.front()), "2026-01-14T16:30:00Z");  // from + one hour
    for (std::size_t i = 1; i < times.size(); ++i) EXPECT_LT(times[i - 1], times[i]) << i;
    // Day 0 runs to 23:30 on the 16th; day 1 carries on from its own grid's first point after that.
    EXPECT_EQ(iso(times[46]), "2026-01-16T14:30:00Z");
    EXPECT_EQ(iso(times[47]), "2026-01-16T15:00:00Z");
    EXPECT_EQ(iso(times[48]), "2026-01-16T16:00:00Z");
}

TEST(PassiveSchedule, AFarOffWindowStartIsSkippedInOneJump) {
    PassiveConfig config;
    config.startHour = -2'000'000;  // about 228 years before each day
    config.intervalSeconds = 1;
    config.dailyCap = 1;
    // Walking from the window start second by second would take billions of passes on day 1.
    const auto times = PassiveSchedule::times(config, at("2026-01-15T10:07:00+09:00"), 3, zone("Asia/Tokyo"));
    EXPECT_EQ(isoList(times), (std::vector<std::string>{"2026-01-15T01:07:01Z", "2026-01-15T01:07:02Z",
                                                        "2026-01-15T01:07:03Z"}));
}

// Berlin moves its clocks from 02:00 to 03:00 on 29 March 2026. Hours are added as elapsed time,
// so that day's window runs from 09:00 to 23:00 on the new clock; the next day is back on 08:00.
TEST(PassiveSchedule, ADayWithAClockChange) {
    PassiveConfig config;
    config.dailyCap = 1;
    const auto times = PassiveSchedule::times(config, at("2026-03-28T23:00:00+01:00"), 3, zone("Europe/Berlin"));
    EXPECT_EQ(isoList(times), (std::vector<std::string>{"2026-03-29T07:00:00Z", "2026-03-30T06:00:00Z",
                                                        "2026-03-31T06:00:00Z"}));

    PassiveConfig window;
    window.startHour = 0;
    window.endHour = 24;  // 24 elapsed hours from the 23-hour day's start end at 01:00 the next day
    window.intervalSeconds = 1800;
    window.dailyCap = 1000;
    const auto full = PassiveSchedule::times(window, at("2026-03-29T22:00:00+02:00"), 6, zone("Europe/Berlin"));
    EXPECT_EQ(isoList(full), (std::vector<std::string>{"2026-03-29T20:30:00Z", "2026-03-29T21:00:00Z",
                                                       "2026-03-29T21:30:00Z", "2026-03-29T22:00:00Z",
                                                       "2026-03-29T22:30:00Z", "2026-03-29T23:00:00Z"}));
}

}  // namespace
}  // namespace velmarin
