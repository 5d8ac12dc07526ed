#pragma once
// ProgressStats and WeakItem: the learner's progress as the progress screen shows it, counted by the
// native core over every row of the vault (AppModel::progressStats asks it and calls progressStatsFrom),
// so no row is listed to get them:
//   total, learned (reps ≥ 1), dueNow (due at or before now), byState (per fsrsState),
//   learnedByLevel (learned per level text), dueForecast (14 local calendar days from today: overdue
//   rows count on day 0, rows 13 or more days ahead on day 13) and weakItems (at most 10 rows with a
//   lapse, most lapses first, then fewest reviews, then the vault's due order).
// Days are days of the given calendar: by default platform::Calendar::current(), the one the streak
// and the passive schedule use. The rules the screen draws the figures by (the goal ring, the charts'
// scales, the forecast's day labels, a weak item's accuracy) are here too.
// Thread safety: plain values and pure functions.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "native/VaultProgress.h"
#include "runtime/Clock.h"
#include "system/Calendar.h"

namespace velmarin {

struct WeakItem {
    std::string id;  // "<type>:<key>", the form of Card::itemKey
    std::string term;
    std::optional<std::string> reading;
    std::optional<std::string> meaning;
    std::string level;
    std::int64_t reps = 0;
    std::int64_t lapses = 0;

    // 0 without a review; else (reps − lapses) / reps.
    double accuracy() const;
    // The accuracy as a whole percent, truncated.
    std::int64_t accuracyPercent() const;
    friend bool operator==(const WeakItem&, const WeakItem&) = default;
};

struct ProgressStats {
    static constexpr std::size_t kForecastDays = 14;
    static constexpr std::size_t kWeakItems = 10;

    std::int64_t total = 0;
    std::int64_t learned = 0;
    std::int64_t dueNow = 0;
    std::map<std::int64_t, std::int64_t> byState;
    std::map<std::string, std::int64_t> learnedByLevel;
    std::array<std::int64_t, kForecastDays> dueForecast{};
    std::vector<WeakItem> weakItems;

    // The forecast chart's scale: its heaviest day, or 1 when that is below 2.
    double forecastScale() const;

    // The daily goal's ring: today's count over the goal (at least 1), capped at 1.
    static double goalFraction(std::int64_t todayCount, std::int64_t dailyGoal);
    // The activity chart's scale: the busiest of the days' counts, or 1 when that is below 2.
    static double activityScale(const std::vector<std::pair<std::string, std::int64_t>>& days);
    // A forecast day's label: "nay" for today (and before), else its local day of the month, two digits.
    static std::string forecastLabel(std::int64_t offset, runtime::WallTime now, const platform::Calendar& calendar);

    friend bool operator==(const ProgressStats&, const ProgressStats&) = default;
};

// Item key -> (language code -> gloss), the review cache's gloss dictionaries.
using GlossTable = std::map<std::string, std::map<std::string, std::string>>;

// The first moments of the 13 local days after the day of `now`, ascending: the day starts the vault
// counts the forecast by. A day a clock change skips whole starts where the next one does (it holds
// no moment); a day past the wall clock's range starts at its end.
std::vector<runtime::WallTime> forecastDayStarts(runtime::WallTime now,
                                                 const platform::Calendar& calendar = platform::Calendar::current());

// The figures the vault counted. A weak item's meaning: the gloss table's entry for its id in
// glossLang, else "vi", else "en"; otherwise the vault's Vietnamese meaning (possibly none).
ProgressStats progressStatsFrom(VaultProgress counted, const std::string& glossLang, const std::optional<GlossTable>& gloss);

}  // namespace velmarin
