/*
 * Tests a store that keeps a study streak, a stock of streak freezes, a daily goal and one review
 * count per day in a key-value defaults store, keyed by local calendar dates. Each test builds a
 * StreakStore over a fresh in-memory DefaultsStore and a construction time, then drives it with
 * recordReview, reset or setDailyGoal at chosen wall times. It checks both the store's getters and
 * the raw keys left in the defaults. The fixture pins TZ to UTC so that day keys match the ISO
 * literals, and the last test switches to a UTC+7 zone to show that days turn at local midnight.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "stores/StreakStore.h"
#include "system/DateCoding.h"

namespace velmarin {
namespace {

using namespace std::chrono_literals;
using platform::DefaultsStore;
using runtime::WallTime;

// Sets the process's time zone for one test: the stores' default calendar follows TZ.
class ScopedTimeZone {
public:
    // The old TZ is saved before it is overwritten, and tzset makes the C library re-read the
    // variable so that local-time conversions see the new zone at once.
    explicit ScopedTimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) previous_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    // Restores the saved zone, or removes TZ if none was set, so later tests in the same process
    // do not inherit this one.
    ~ScopedTimeZone() {
        if (previous_) setenv("TZ", previous_->c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    // Left empty when TZ was unset, which tells the destructor to unset TZ rather than set it to
    // some value.
    std::optional<std::string> previous_;
};

// Reads an ISO 8601 UTC literal without fractional seconds; the result is dereferenced unchecked,
// so every literal in this file is written in that exact form.
WallTime utc(const char* iso) { return *platform::parseIso8601(iso, platform::Fraction::without); }

class StreakStoreTest : public ::testing::Test {
protected:
    // Declared first so that it is constructed before, and destroyed after, the members below and
    // every store a test builds from them.
    ScopedTimeZone zone_{"Etc/UTC"};
    std::shared_ptr<DefaultsStore> defaults_ = DefaultsStore::inMemory();
    // 09:00 UTC on 2026-01-15, which under Etc/UTC carries the day key "2026-01-15" used
    // throughout these tests.
    const WallTime day1_ = utc("2026-01-15T09:00:00Z");
};

// With nothing stored, the getters report a streak of 0, one freeze and a goal of 20.
TEST_F(StreakStoreTest, FirstReviewEver) {
    StreakStore store(defaults_, day1_);
    EXPECT_EQ(store.streak(), 0);
    EXPECT_EQ(store.freezes(), 1);
    EXPECT_EQ(store.dailyGoal(), 20);
    EXPECT_EQ(store.lastStudyDay(), std::nullopt);

    store.recordReview(day1_);
    EXPECT_EQ(store.streak(), 1);
    EXPECT_EQ(store.lastStudyDay(), "2026-01-15");
    EXPECT_EQ(store.todayCount(), 1);
    EXPECT_EQ(store.freezes(), 1);
    // The default freeze is reported but a first review does not persist it; only the streak, the
    // last study date and that day's count are written.
    EXPECT_FALSE(defaults_->contains("velmarin_streak_freeze_count"));
    EXPECT_EQ(defaults_->integer("velmarin_streak_days"), 1);
    EXPECT_EQ(defaults_->string("velmarin_last_study_date"), "2026-01-15");
    EXPECT_EQ(defaults_->integer("velmarin_daily_cards_2026-01-15"), 1);
}

// Each row stores a last study day relative to day1_ (2026-01-15) and then records one review on
// day1_: the day before extends the streak, a single missed day is bridged by spending one freeze,
// two missed days restart at 1 and keep the freeze, and a last day in the future or no last day
// restarts at 1.
TEST_F(StreakStoreTest, DayTransitions) {
    struct Case {
        const char* name;
        std::optional<std::string> lastDay;
        std::int64_t streak, freezes;
        std::int64_t expectedStreak, expectedFreezes;
    };
    const Case cases[] = {
        {"yesterday", "2026-01-14", 4, 1, 5, 1},
        {"two days ago with a freeze", "2026-01-13", 4, 1, 5, 0},
        {"two days ago without a freeze", "2026-01-13", 4, 0, 1, 0},
        {"three days ago", "2026-01-12", 4, 1, 1, 1},
        {"a day later than today (clock set back)", "2026-01-16", 4, 1, 1, 1},
        {"no last day", std::nullopt, 4, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh store per row, so the keys written by one row cannot leak into the next.
        auto defaults = DefaultsStore::inMemory();
        if (c.lastDay) defaults->setString("velmarin_last_study_date", *c.lastDay);
        defaults->setInteger("velmarin_streak_days", c.streak);
        defaults->setInteger("velmarin_streak_freeze_count", c.freezes);
        StreakStore store(defaults, day1_);
        store.recordReview(day1_);
        EXPECT_EQ(store.streak(), c.expectedStreak);
        EXPECT_EQ(store.freezes(), c.expectedFreezes);
        EXPECT_EQ(defaults->integer("velmarin_streak_freeze_count"), c.expectedFreezes);
        EXPECT_EQ(defaults->integer("velmarin_streak_days"), c.expectedStreak);
    }
}

TEST_F(StreakStoreTest, ConsecutiveDaysAndAFreezeUsedUp) {
    StreakStore store(defaults_, day1_);
    store.recordReview(day1_);
    // A second review on the same day adds to the count but not to the streak.
    store.recordReview(day1_ + 1h);
    EXPECT_EQ(store.streak(), 1);
    EXPECT_EQ(store.todayCount(), 2);

    store.recordReview(day1_ + 24h);
    EXPECT_EQ(store.streak(), 2);
    // day1_ + 24h is 2026-01-16, which has no stored count yet, so the first review there reads 1.
    EXPECT_EQ(store.todayCount(), 1) << "a new day starts from that day's stored count";

    // day1_ + 72h is 2026-01-18; the last study day was the 16th, so the 17th is the one missed
    // day.
    store.recordReview(day1_ + 72h);  // one missed day, bridged by the freeze
    EXPECT_EQ(store.streak(), 3);
    EXPECT_EQ(store.freezes(), 0);
    EXPECT_EQ(defaults_->integer("velmarin_streak_freeze_count"), 0);

    // day1_ + 120h is the 20th after the 18th, so the 19th is missed with no freeze left, and the
    // streak restarts at 1.
    store.recordReview(day1_ + 120h);  // another missed day, no freeze left
    EXPECT_EQ(store.streak(), 1);
}

// A string freeze count reads as the default 1, and a goal stored as the number 30.0 reads as the
// default 20. A streak of 6.9 reads as 6, and a day count of 1e300, beyond the 64-bit range, reads
// as 0.
TEST_F(StreakStoreTest, StoredValuesOfTheWrongTypeReadAsDefaults) {
    defaults_->setString("velmarin_streak_freeze_count", "2");
    defaults_->setNumber("velmarin_daily_goal", 30.0);
    defaults_->setNumber("velmarin_streak_days", 6.9);
    defaults_->setNumber("velmarin_daily_cards_2026-01-15", 1e300);
    StreakStore store(defaults_, day1_);
    EXPECT_EQ(store.freezes(), 1);
    EXPECT_EQ(store.dailyGoal(), 20);
    EXPECT_EQ(store.streak(), 6);
    EXPECT_EQ(store.todayCount(), 0) << "a number beyond 64 bits must not overflow the conversion";

    defaults_->setInteger("velmarin_daily_cards_2026-01-15", 7);
    defaults_->setInteger("velmarin_daily_goal", 35);
    // A second store built over the same defaults reads the same keys once they hold integers.
    StreakStore reread(defaults_, day1_);
    EXPECT_EQ(reread.todayCount(), 7);
    EXPECT_EQ(reread.dailyGoal(), 35);
}

// dailyCounts(n, now) gives n days ending with today, oldest first, with 0 for days without a key;
// 14 days back from the 15th start on the 2nd, so the 1st is left out, and n of zero or below
// gives an empty list.
TEST_F(StreakStoreTest, DailyCountsOldestFirst) {
    defaults_->setInteger("velmarin_daily_cards_2026-01-15", 5);
    defaults_->setInteger("velmarin_daily_cards_2026-01-02", 2);
    defaults_->setInteger("velmarin_daily_cards_2026-01-01", 9);  // one day too old for 14
    StreakStore store(defaults_, day1_);
    EXPECT_TRUE(store.dailyCounts(0, day1_).empty());
    EXPECT_TRUE(store.dailyCounts(-3, day1_).empty());
    EXPECT_EQ(store.dailyCounts(1, day1_), (std::vector<std::pair<std::string, std::int64_t>>{{"2026-01-15", 5}}));
    auto fortnight = store.dailyCounts(14, day1_);
    ASSERT_EQ(fortnight.size(), 14u);
    EXPECT_EQ(fortnight.front(), (std::pair<std::string, std::int64_t>{"2026-01-02", 2}));
    EXPECT_EQ(fortnight[1], (std::pair<std::string, std::int64_t>{"2026-01-03", 0}));
    EXPECT_EQ(fortnight.back(), (std::pair<std::string, std::int64_t>{"2026-01-15", 5}));
}

// The goal is written even when it equals the default, so the key holds 20, and it is not
// range-checked, so -5 is kept.
TEST_F(StreakStoreTest, GoalIsStoredAsGivenEveryTime) {
    StreakStore store(defaults_, day1_);
    store.setDailyGoal(20);
    EXPECT_EQ(defaults_->value("velmarin_daily_goal"), nlohmann::json(20));
    store.setDailyGoal(-5);
    EXPECT_EQ(store.dailyGoal(), -5);
    EXPECT_EQ(defaults_->integer("velmarin_daily_goal"), -5);
}

// The 14th already holds 4, so reviewing on it makes 5. Reset then removes the streak and
// last-date keys and writes today's count as an explicit 0, while the 14th keeps its count.
TEST_F(StreakStoreTest, ResetThenReviewStartsAtOne) {
    defaults_->setInteger("velmarin_daily_cards_2026-01-14", 4);
    StreakStore store(defaults_, day1_);
    store.recordReview(day1_ - 24h);
    store.recordReview(day1_);
    EXPECT_EQ(store.streak(), 2);
    store.reset(day1_);
    EXPECT_EQ(store.streak(), 0);
    EXPECT_EQ(store.todayCount(), 0);
    EXPECT_EQ(store.lastStudyDay(), std::nullopt);
    EXPECT_FALSE(defaults_->contains("velmarin_streak_days"));
    EXPECT_FALSE(defaults_->contains("velmarin_last_study_date"));
    EXPECT_EQ(defaults_->value("velmarin_daily_cards_2026-01-15"), nlohmann::json(0));
    EXPECT_EQ(defaults_->integer("velmarin_daily_cards_2026-01-14"), 5) << "other days are kept";
    store.recordReview(day1_ + 1h);
    EXPECT_EQ(store.streak(), 1);
    EXPECT_EQ(store.todayCount(), 1);
}

// Under UTC+7, 16:59Z is 23:59 on the 15th and 17:01Z is 00:01 on the 16th. One day before 08:00
// on 1 March is 28 February in 2026 but the leap day in 2028. Two days before 07:00 on 1 January
// 2026 is 30 December 2025, and 2000, a century year, has its leap day.
TEST(StreakStoreDays, KeysAreLocalGregorianDates) {
    ScopedTimeZone zone("Asia/Ho_Chi_Minh");  // UTC+7, no daylight saving
    struct Case { const char* utcTime; int daysBefore; const char* expected; };
    const Case cases[] = {
        {"2026-01-15T16:59:00Z", 0, "2026-01-15"},
        {"2026-01-15T17:01:00Z", 0, "2026-01-16"},
        {"2026-03-01T01:00:00Z", 1, "2026-02-28"},
        {"2028-03-01T01:00:00Z", 1, "2028-02-29"},
        {"2026-01-01T00:00:00Z", 2, "2025-12-30"},
        {"2000-02-29T16:59:59Z", 0, "2000-02-29"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utcTime);
        EXPECT_EQ(StreakStore::dayKey(platform::Calendar::current(), utc(c.utcTime), c.daysBefore), c.expected);
    }

    // Local midnight, not UTC midnight, starts a new streak day.
    auto defaults = DefaultsStore::inMemory();
    // Built at 23:30 local, an hour before the local day turns, although both reviews fall on the
    // same UTC date.
    StreakStore store(defaults, utc("2026-01-15T16:30:00Z"));
    store.recordReview(utc("2026-01-15T16:30:00Z"));  // 23:30 local
    store.recordReview(utc("2026-01-15T17:30:00Z"));  // 00:30 local, the next day
    EXPECT_EQ(store.streak(), 2);
    EXPECT_EQ(store.lastStudyDay(), "2026-01-16");
}

}  // namespace
}  // namespace velmarin
