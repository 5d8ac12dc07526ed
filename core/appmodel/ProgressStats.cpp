/*
 * Shapes the vault's counted progress into ProgressStats and gives the scales and day labels the
 * progress screen draws with. progressStatsFrom moves the counted figures over, fits the forecast
 * to 14 days and builds each weak item's id and meaning. forecastDayStarts gives the day
 * boundaries the vault counts the forecast by, and forecastLabel names those same days.
 */
#include "appmodel/ProgressStats.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace velmarin {

namespace {

std::optional<std::string> glossFor(const std::map<std::string, std::string>& glosses, const std::string& lang) {
    // The requested language is tried first, then "vi", then "en"; the first one found wins.
    for (const std::string& code : {lang, std::string("vi"), std::string("en")}) {
        if (auto found = glosses.find(code); found != glosses.end()) return found->second;
    }
    return std::nullopt;
}

}  // namespace

double WeakItem::accuracy() const {
    // With no reviews the result is 0 rather than a division by zero; 4 reps with 1 lapse give
    // 0.75.
    if (reps < 1) return 0;
    return double(reps - lapses) / double(reps);
}

// Truncation, not rounding: 2 of 3 gives 66.
std::int64_t WeakItem::accuracyPercent() const { return std::int64_t(std::trunc(accuracy() * 100.0)); }

double ProgressStats::forecastScale() const {
    // dueForecast always holds 14 entries, so max_element never points past the end; a heaviest
    // day of 0 or 1 gives a scale of 1, so the chart never divides by zero.
    const std::int64_t heaviest = *std::max_element(dueForecast.begin(), dueForecast.end());
    return heaviest > 1 ? double(heaviest) : 1.0;
}

double ProgressStats::goalFraction(std::int64_t todayCount, std::int64_t dailyGoal) {
    // A goal of 0 or below counts as 1; 3 of 10 gives 0.3, and 12 of 10 is capped at 1.
    return std::min(double(todayCount) / double(std::max<std::int64_t>(dailyGoal, 1)), 1.0);
}

double ProgressStats::activityScale(const std::vector<std::pair<std::string, std::int64_t>>& days) {
    std::int64_t busiest = 0;
    for (const auto& day : days) busiest = std::max(busiest, day.second);
    // An empty list also gives 1.
    return busiest < 2 ? 1.0 : double(busiest);
}

std::string ProgressStats::forecastLabel(std::int64_t offset, runtime::WallTime now, const platform::Calendar& calendar) {
    if (offset < 1) return "nay";
    // Past the calendar's range the local day count still names a date.
    const auto later = calendar.addingDays(offset, now);
    // When addingDays fails, the day number comes from adding days to the local day with
    // std::chrono.
    const unsigned day = later ? unsigned(calendar.components(*later).date.day())
                               : unsigned(std::chrono::year_month_day(calendar.localDay(now) + std::chrono::days(offset)).day());
    char text[8];
    // Always two digits: day 5 gives "05".
    std::snprintf(text, sizeof text, "%02u", day);
    return text;
}

std::vector<runtime::WallTime> forecastDayStarts(runtime::WallTime now, const platform::Calendar& calendar) {
    std::vector<runtime::WallTime> starts;
    starts.reserve(ProgressStats::kForecastDays - 1);
    const std::chrono::sys_days today = calendar.localDay(now);
    for (std::size_t offset = 1; offset < ProgressStats::kForecastDays; ++offset) {
        // Noon lies inside its day whatever the clock changes do at either end of it; a day skipped
        // whole puts it in the next one.
        const auto noon = calendar.date({std::chrono::year_month_day(today + std::chrono::days(offset)), 12, 0, 0});
        const auto start = noon ? calendar.startOfDay(*noon) : std::nullopt;
        // If the noon or the day start cannot be built, the day starts at WallTime::max().
        runtime::WallTime next = start.value_or(runtime::WallTime::max());
        // Clamping to the previous start keeps the list ascending: a skipped day whose noon lands
        // in the next day starts where that day does.
        if (!starts.empty()) next = std::max(next, starts.back());
        starts.push_back(next);
    }
    return starts;
}

ProgressStats progressStatsFrom(VaultProgress counted, const std::string& glossLang, const std::optional<GlossTable>& gloss) {
    ProgressStats stats;
    stats.total = counted.total;
    stats.learned = counted.learned;
    stats.dueNow = counted.dueNow;
    stats.byState = std::move(counted.byState);
    stats.learnedByLevel = std::move(counted.learnedByLevel);
    // Counted entries beyond 14 are dropped, and missing ones stay 0.
    std::copy_n(counted.dueForecast.begin(), std::min(counted.dueForecast.size(), stats.dueForecast.size()),
                stats.dueForecast.begin());
    for (VaultItemState& row : counted.weakItems) {
        WeakItem item;
        item.id = row.itemType + ":" + row.itemKey;
        item.term = std::move(row.termDisplay);
        item.reading = std::move(row.reading);
        item.level = std::move(row.level);
        item.reps = row.reps;
        item.lapses = row.lapses;
        item.meaning = std::move(row.meaningVi);
        if (gloss) {
            if (auto entry = gloss->find(item.id); entry != gloss->end()) {
                // A gloss found in the table replaces the vault's Vietnamese meaning; without one,
                // meaningVi stays.
                if (auto text = glossFor(entry->second, glossLang)) item.meaning = *text;
            }
        }
        stats.weakItems.push_back(std::move(item));
    }
    return stats;
}

}  // namespace velmarin
