#pragma once
// ProgressStats and WeakItem: the learner's progress as the progress screen shows it, computed from
// every row of the vault (computeProgressStats; AppModel::progressStats reads the vault and calls it).
//   total, learned (reps ≥ 1), dueNow (due at or before now), byState (per fsrsState),
//   learnedByLevel (learned per level text), dueForecast (14 local calendar days from today: overdue
//   rows count on day 0, rows 13 or more days ahead on day 13) and weakItems (at most 10 rows with a
//   lapse, most lapses first, then fewest reviews, then the vault's due order).
// Days are days of the given calendar: by default platform::Calendar::current(), the one the streak
// and the passive schedule use.
// Thread safety: plain values and a pure function.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "native/VaultItemState.h"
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

    friend bool operator==(const ProgressStats&, const ProgressStats&) = default;
};

// Item key -> (language code -> gloss), the review cache's gloss dictionaries.
using GlossTable = std::map<std::string, std::map<std::string, std::string>>;

// `rows` in the vault's due order. A weak item's meaning: the gloss table's entry for its id in
// glossLang, else "vi", else "en"; otherwise the vault's Vietnamese meaning (possibly none).
ProgressStats computeProgressStats(const std::vector<VaultItemState>& rows, runtime::WallTime now,
                                   const std::string& glossLang, const std::optional<GlossTable>& gloss,
                                   const platform::Calendar& calendar = platform::Calendar::current());

// Whole calendar days from the day of `from` to the day of `to` (negative when `to` is earlier).
std::int64_t calendarDaysBetween(runtime::WallTime from, runtime::WallTime to,
                                 const platform::Calendar& calendar = platform::Calendar::current());

}  // namespace velmarin
