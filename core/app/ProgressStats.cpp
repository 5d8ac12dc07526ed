#include "app/ProgressStats.h"

#include <algorithm>
#include <chrono>
#include <ctime>

namespace velmarin {

namespace {

std::chrono::sys_days localDay(runtime::WallTime time) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm local{};
    ::localtime_r(&seconds, &local);
    using namespace std::chrono;
    return sys_days{year{local.tm_year + 1900} / month{unsigned(local.tm_mon + 1)} / day{unsigned(local.tm_mday)}};
}

std::optional<std::string> glossFor(const std::map<std::string, std::string>& glosses, const std::string& lang) {
    for (const std::string& code : {lang, std::string("vi"), std::string("en")}) {
        if (auto found = glosses.find(code); found != glosses.end()) return found->second;
    }
    return std::nullopt;
}

}  // namespace

double WeakItem::accuracy() const {
    if (reps < 1) return 0;
    return double(reps - lapses) / double(reps);
}

std::int64_t calendarDaysBetween(runtime::WallTime from, runtime::WallTime to) {
    return (localDay(to) - localDay(from)).count();
}

ProgressStats computeProgressStats(const std::vector<VaultItemState>& rows, runtime::WallTime now,
                                   const std::string& glossLang, const std::optional<GlossTable>& gloss) {
    ProgressStats stats;
    const double nowUnix = std::chrono::duration<double>(now.time_since_epoch()).count();
    stats.total = std::int64_t(rows.size());
    for (const VaultItemState& row : rows) {
        stats.byState[row.fsrsState] += 1;
        if (row.reps >= 1) {
            stats.learned += 1;
            stats.learnedByLevel[row.level] += 1;
        }
        if (row.dueUnix <= nowUnix) stats.dueNow += 1;
        const auto due = runtime::WallTime(std::chrono::duration_cast<runtime::WallTime::duration>(
            std::chrono::duration<double>(row.dueUnix)));
        const std::int64_t offset =
            std::clamp<std::int64_t>(calendarDaysBetween(now, due), 0, ProgressStats::kForecastDays - 1);
        stats.dueForecast[std::size_t(offset)] += 1;
    }

    std::vector<const VaultItemState*> lapsed;
    for (const VaultItemState& row : rows)
        if (row.lapses >= 1) lapsed.push_back(&row);
    std::stable_sort(lapsed.begin(), lapsed.end(), [](const VaultItemState* a, const VaultItemState* b) {
        if (a->lapses != b->lapses) return a->lapses > b->lapses;
        return a->reps < b->reps;
    });
    if (lapsed.size() > ProgressStats::kWeakItems) lapsed.resize(ProgressStats::kWeakItems);
    for (const VaultItemState* row : lapsed) {
        WeakItem item;
        item.id = row->itemType + ":" + row->itemKey;
        item.term = row->termDisplay;
        item.reading = row->reading;
        item.level = row->level;
        item.reps = row->reps;
        item.lapses = row->lapses;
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
