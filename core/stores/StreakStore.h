#pragma once
// StreakStore: the learner's study streak (consecutive local days with a review), the freezes left,
// today's review count, the daily goal and the count of every past day, all in the defaults store.
//
// Day keys are the local calendar date as "yyyy-MM-dd", always Gregorian with ASCII digits whatever
// the locale, so the keys stored under "velmarin_daily_cards_<day>" stay comparable from one setting
// to the next. Local means the store's calendar: by default platform::Calendar::current() (TZ when
// set, else the system zone), the one the schedules and the forecast use. "Yesterday" is the local
// date before.
//
// Defaults keys (value when absent): "velmarin_streak_days" (0), "velmarin_streak_freeze_count" (1),
// "velmarin_last_study_date" (none), "velmarin_daily_goal" (20), "velmarin_daily_cards_<day>" (0).
// The streak and the daily counts read any number (whole part); the freezes and the goal only an
// integer, anything else gives their default. Counts of past days are never deleted.
//
// Fields change only through the operations below; between reviews nothing is recomputed (after
// midnight todayCount keeps yesterday's number until the next review).
// Thread safety: none; main thread only (its users, the application model and the progress screen,
// live there). The host redraws after every main-actor turn, so observers need no signal.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "models/CurrentTime.h"
#include "system/Calendar.h"
#include "system/DefaultsStore.h"

namespace velmarin {

class StreakStore {
public:
    // Reads the keys above; todayCount is the count stored for the day of `now`.
    explicit StreakStore(std::shared_ptr<platform::DefaultsStore> defaults, runtime::WallTime now = currentWallTime(),
                         platform::Calendar calendar = platform::Calendar::current());

    std::int64_t streak() const { return streak_; }
    std::int64_t freezes() const { return freezes_; }
    std::int64_t todayCount() const { return todayCount_; }
    const std::optional<std::string>& lastStudyDay() const { return lastStudyDay_; }
    std::int64_t dailyGoal() const { return dailyGoal_; }

    // Stores the goal as given (no bounds), also when it did not change.
    void setDailyGoal(std::int64_t goal);

    // One rating at `now`: on the first review of a day the streak moves on (after yesterday: + 1;
    // after the day before yesterday with a freeze left: one freeze spent and + 1; otherwise 1);
    // then today's count goes up by one.
    void recordReview(runtime::WallTime now);

    // `days` pairs (day key, count) from days − 1 days before `now` up to its day, oldest first.
    // 0 or fewer days give an empty list.
    std::vector<std::pair<std::string, std::int64_t>> dailyCounts(std::int64_t days, runtime::WallTime now) const;

    // Streak 0, no last day, today's count 0 (stored as 0); freezes, goal and other days untouched.
    void reset(runtime::WallTime now);

    // The day key of `time` in `calendar`, or of the date `daysBefore` days earlier.
    static std::string dayKey(const platform::Calendar& calendar, runtime::WallTime time, int daysBefore = 0);

private:
    void applyStreakTransition(const std::string& today, runtime::WallTime now);
    std::string dayKey(runtime::WallTime time, int daysBefore = 0) const { return dayKey(calendar_, time, daysBefore); }
    std::int64_t storedCount(const std::string& day) const;

    // Constant after construction.
    const std::shared_ptr<platform::DefaultsStore> defaults_;
    const platform::Calendar calendar_;
    // Main thread only.
    std::int64_t streak_ = 0;
    std::int64_t freezes_ = 1;
    std::int64_t todayCount_ = 0;
    std::optional<std::string> lastStudyDay_;
    std::int64_t dailyGoal_ = 20;
};

}  // namespace velmarin
