#pragma once
// VaultProgress: the learner's progress figures over every readable row of the vault, counted while
// the rows are walked, so that no row is listed to the caller: counts by memory state and by level,
// the due forecast by day and the most forgotten items.
// Days are given, not computed: the vault knows no time zone, so the caller passes the first moment
// of each day after today and a row falls on the day whose start is the last one at or before its
// next review (before the first start: day 0, overdue rows included; from the last start on: the last
// day).
// Weak items: rows with a lapse, most lapses first, then fewest reviews, then the due listing's order
// (next review ascending, then id).
// Thread safety: none; the C interface's lock serialises callers, as for every vault operation.

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "data/Vault.h"

namespace velmarin::native {

struct VaultProgress {
    int64_t total = 0;
    int64_t learned = 0;  // reviewed at least once
    int64_t due_now = 0;  // next review at or before now
    std::map<int64_t, int64_t> by_state;                // memory state → rows; states without one absent
    std::map<std::string, int64_t> learned_by_level;    // level text → learned rows
    std::vector<int64_t> due_forecast;                  // day_starts.size() + 1 days
    std::vector<VaultItem> weak_items;                  // at most weak_limit
};

// day_starts ascending (equal neighbours allowed: a day a clock change skips whole is empty).
// Rows that cannot be read in full are left out, as the due listing leaves them out.
Expected<VaultProgress> vault_progress(Vault& vault, DateTime now, std::span<const DateTime> day_starts,
                                       size_t weak_limit);

}  // namespace velmarin::native
