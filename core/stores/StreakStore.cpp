/*
 * Keeps the streak, freezes, goal and per-day review counts as an in-memory copy of defaults
 * values: the constructor reads each key once, and every operation changes a field and writes the
 * same value back at once. Only recordReview moves the streak. The first review on a new local day
 * runs applyStreakTransition, which compares the last study day with the keys for one and two days
 * back, and then today's count goes up. Day keys all come from dayKey through the store's
 * calendar, so every day comparison is plain string equality.
 */
#include "stores/StreakStore.h"

#include <chrono>
#include <cstdio>

#include "models/JsonFields.h"

namespace velmarin {

namespace {

constexpr const char* kStreakKey = "velmarin_streak_days";
constexpr const char* kFreezeKey = "velmarin_streak_freeze_count";
constexpr const char* kLastDayKey = "velmarin_last_study_date";
constexpr const char* kGoalKey = "velmarin_daily_goal";
// A day's count is stored under this prefix followed by that day's key.
constexpr const char* kDailyPrefix = "velmarin_daily_cards_";

std::string countKey(const std::string& day) { return kDailyPrefix + day; }

// The stored value as an integer by `points`; none when it is missing or not such a number.
std::optional<std::int64_t> storedInteger(const platform::DefaultsStore& defaults, const std::string& key,
                                          json_fields::PointNumbers points) {
    auto stored = defaults.value(key);
    if (!stored) return std::nullopt;
    // A stored value of the wrong type makes asInt64 throw; catching it here means a bad value
    // never escapes the constructor and only yields none.
    try {
        return json_fields::asInt64(*stored, key, points);
    } catch (const JsonDecodingError&) {
        return std::nullopt;
    }
}

// Any stored number, whole part; text, Booleans, the rest and a number beyond 64 bits read as 0.
std::int64_t numberAsInteger(const platform::DefaultsStore& defaults, const std::string& key) {
    return storedInteger(defaults, key, json_fields::PointNumbers::truncated).value_or(0);
}

std::optional<std::int64_t> integerOnly(const platform::DefaultsStore& defaults, const std::string& key) {
    // Under the refused rule a fractional stored number also gives none, so the callers' value_or
    // defaults (1 freeze, goal 20) apply.
    return storedInteger(defaults, key, json_fields::PointNumbers::refused);
}

}  // namespace

std::string StreakStore::dayKey(const platform::Calendar& calendar, runtime::WallTime time, int daysBefore) {
    using namespace std::chrono;
    // Subtracting whole days before converting to year_month_day lets the calendar handle
    // rollover: one day before the first of a month is the last day of the month before.
    const year_month_day date{calendar.localDay(time) - days{daysBefore}};
    // Ten characters plus the terminator fit in 16 bytes; snprintf cuts off rather than overruns
    // should a field run wider.
    char key[16];
    std::snprintf(key, sizeof key, "%04d-%02u-%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return key;
}

StreakStore::StreakStore(std::shared_ptr<platform::DefaultsStore> defaults, runtime::WallTime now,
                         platform::Calendar calendar)
    : defaults_(std::move(defaults)), calendar_(calendar) {
    streak_ = numberAsInteger(*defaults_, kStreakKey);
    freezes_ = integerOnly(*defaults_, kFreezeKey).value_or(1);
    lastStudyDay_ = defaults_->string(kLastDayKey);
    dailyGoal_ = integerOnly(*defaults_, kGoalKey).value_or(20);
    // This is the count for the day of `now`, even when the last study day is older; the first
    // review of the new day reloads it.
    todayCount_ = storedCount(dayKey(now));
}

std::int64_t StreakStore::storedCount(const std::string& day) const {
    return numberAsInteger(*defaults_, countKey(day));
}

void StreakStore::setDailyGoal(std::int64_t goal) {
    dailyGoal_ = goal;
    defaults_->setInteger(kGoalKey, goal);
}

void StreakStore::recordReview(runtime::WallTime now) {
    std::string today = dayKey(now);
    // Runs at most once per day, since the transition sets lastStudyDay_ to today.
    if (lastStudyDay_ != today) applyStreakTransition(today, now);
    todayCount_ += 1;
    defaults_->setInteger(countKey(today), todayCount_);
}

void StreakStore::applyStreakTransition(const std::string& today, runtime::WallTime now) {
    std::string yesterday = dayKey(now, 1);
    std::string dayBeforeYesterday = dayKey(now, 2);
    // Example: last study two days ago with 1 freeze left gives 0 freezes and streak + 1; with 0
    // freezes it restarts at 1. A missing last day, or one later than today, also lands in the
    // restart.
    if (lastStudyDay_ == yesterday) {
        streak_ += 1;
    } else if (lastStudyDay_ == dayBeforeYesterday && freezes_ >= 1) {
        // One freeze bridges exactly one missed day; the bridged day does not count.
        freezes_ -= 1;
        defaults_->setInteger(kFreezeKey, freezes_);
        streak_ += 1;
    } else {
        streak_ = 1;
    }
    lastStudyDay_ = today;
    defaults_->setString(kLastDayKey, today);
    defaults_->setInteger(kStreakKey, streak_);
    // todayCount_ may still hold an older day's number, so it is reloaded for today before
    // recordReview adds one.
    todayCount_ = storedCount(today);
}

std::vector<std::pair<std::string, std::int64_t>> StreakStore::dailyCounts(std::int64_t days, runtime::WallTime now) const {
    std::vector<std::pair<std::string, std::int64_t>> counts;
    if (days <= 0) return counts;
    counts.reserve(static_cast<std::size_t>(days));
    // Counts back from the oldest: days = 3 gives the keys 2, 1 and 0 days before `now`, in that
    // order.
    for (std::int64_t back = days - 1; back >= 0; --back) {
        std::string day = dayKey(now, static_cast<int>(back));
        counts.emplace_back(day, storedCount(day));
    }
    return counts;
}

void StreakStore::reset(runtime::WallTime now) {
    streak_ = 0;
    lastStudyDay_.reset();
    todayCount_ = 0;
    defaults_->remove(kStreakKey);
    defaults_->remove(kLastDayKey);
    // Today's count is written as 0 rather than removed; other days and the freeze and goal keys
    // stay.
    defaults_->setInteger(countKey(dayKey(now)), 0);
}

}  // namespace velmarin
