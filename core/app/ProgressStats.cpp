/*
 * Computes the progress screen's figures in one pass over the vault rows: totals, tallies per
 * state and per level, and a forecast bucketed by local calendar day. A second pass keeps the rows
 * with lapses, orders them, cuts them to kWeakItems and turns each into a WeakItem whose meaning a
 * gloss may replace. glossFor and calendarDaysBetween hold no state and only serve that
 * computation.
 */
#include "app/ProgressStats.h"

#include <algorithm>
#include <chrono>

namespace velmarin {

namespace {

// Tries the requested language, then "vi", then "en", and returns the first one present; nullopt
// only when all three are absent.
std::optional<std::string> glossFor(const std::map<std::string, std::string>& glosses, const std::string& lang) {
    for (const std::string& code : {lang, std::string("vi"), std::string("en")}) {
        if (auto found = glosses.find(code); found != glosses.end()) return found->second;
    }
    return std::nullopt;
}

}  // namespace

double WeakItem::accuracy() const {
    // Guards the division: a row never reviewed scores 0. For example, reps 4 and lapses 1 give 3
    // / 4 = 0.75.
    if (reps < 1) return 0;
    return double(reps - lapses) / double(reps);
}

std::int64_t calendarDaysBetween(runtime::WallTime from, runtime::WallTime to, const platform::Calendar& calendar) {
    // Subtracts local days, not instants: from 23:00 to 01:00 the next day gives 1, though only
    // two hours pass.
    return (calendar.localDay(to) - calendar.localDay(from)).count();
}

ProgressStats computeProgressStats(const std::vector<VaultItemState>& rows, runtime::WallTime now,
                                   const std::string& glossLang, const std::optional<GlossTable>& gloss,
                                   const platform::Calendar& calendar) {
    ProgressStats stats;
    // Converts to seconds as a double so it compares directly with each row's dueUnix.
    const double nowUnix = std::chrono::duration<double>(now.time_since_epoch()).count();
    stats.total = std::int64_t(rows.size());
    for (const VaultItemState& row : rows) {
        stats.byState[row.fsrsState] += 1;
        if (row.reps >= 1) {
            stats.learned += 1;
            stats.learnedByLevel[row.level] += 1;
        }
        if (row.dueUnix <= nowUnix) stats.dueNow += 1;
        // Turns dueUnix back into a WallTime so the calendar can name its local day.
        const auto due = runtime::WallTime(std::chrono::duration_cast<runtime::WallTime::duration>(
            std::chrono::duration<double>(row.dueUnix)));
        // Overdue rows land on day 0 and far rows on the last day: due 3 days ago gives 0, due in
        // 20 days gives 13.
        const std::int64_t offset =
            std::clamp<std::int64_t>(calendarDaysBetween(now, due, calendar), 0, ProgressStats::kForecastDays - 1);
        stats.dueForecast[std::size_t(offset)] += 1;
    }

    std::vector<const VaultItemState*> lapsed;
    for (const VaultItemState& row : rows)
        if (row.lapses >= 1) lapsed.push_back(&row);
    // The stable sort keeps the rows' due order among ties. Lapses 3 with reps 10 comes before
    // lapses 3 with reps 12, which comes before lapses 2.
    std::stable_sort(lapsed.begin(), lapsed.end(), [](const VaultItemState* a, const VaultItemState* b) {
        if (a->lapses != b->lapses) return a->lapses > b->lapses;
        return a->reps < b->reps;
    });
    if (lapsed.size() > ProgressStats::kWeakItems) lapsed.resize(ProgressStats::kWeakItems);
    for (const VaultItemState* row : lapsed) {
        WeakItem item;
        // Uses the same "<type>:<key>" form as the gloss table's keys, so the lookup below can
        // match it.
        item.id = row->itemType + ":" + row->itemKey;
        item.term = row->termDisplay;
        item.reading = row->reading;
        item.level = row->level;
        item.reps = row->reps;
        item.lapses = row->lapses;
        // The vault's Vietnamese meaning is the default, and a gloss found for the id replaces it.
        item.meaning = row->meaningVi;
        if (gloss) {
            if (auto entry = gloss->find(item.id); entry != gloss->end()) {
                if (auto text = glossFor(entry->second, glossLang)) item.meaning = *text;
            }
        }
        stats.weakItems.push_back(std::move(item));
    }
    return stats;
}

}  // namespace velmarin
