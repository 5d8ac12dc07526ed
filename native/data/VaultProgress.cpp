#include "data/VaultProgress.h"

#include <algorithm>

namespace velmarin::native {

namespace {

struct WeakCandidate {
    int64_t lapses;
    int64_t reps;
    VaultItem item;
};

// Rows arrive in the due listing's order, so a candidate that ties with a kept one goes after it.
bool weaker(const WeakCandidate& a, const WeakCandidate& b) {
    if (a.lapses != b.lapses) return a.lapses > b.lapses;
    return a.reps < b.reps;
}

}  // namespace

Expected<VaultProgress> vault_progress(Vault& vault, DateTime now, std::span<const DateTime> day_starts,
                                       size_t weak_limit) {
    VaultProgress progress;
    progress.due_forecast.assign(day_starts.size() + 1, 0);
    // Only the few weakest rows are copied: a row is kept while it is among them.
    std::vector<WeakCandidate> weak;
    weak.reserve(std::min<size_t>(weak_limit, 64) + 1);

    ItemFilter every;
    every.include_not_due = true;
    auto visited = vault.visit_due_items(now, every, [&](const VaultItemView& row) {
        progress.total += 1;
        progress.by_state[row.fsrs_state] += 1;
        if (row.repetition_count >= 1) {
            progress.learned += 1;
            progress.learned_by_level[std::string(row.level)] += 1;
        }
        if (row.next_review <= now) progress.due_now += 1;
        const auto day = std::upper_bound(day_starts.begin(), day_starts.end(), row.next_review) - day_starts.begin();
        progress.due_forecast[size_t(day)] += 1;

        if (row.lapses < 1 || weak_limit == 0) return;
        const WeakCandidate probe{row.lapses, row.repetition_count, {}};
        if (weak.size() == weak_limit && !weaker(probe, weak.back())) return;
        const auto place = std::upper_bound(weak.begin(), weak.end(), probe, weaker);
        weak.insert(place, WeakCandidate{row.lapses, row.repetition_count, row.to_item()});
        if (weak.size() > weak_limit) weak.pop_back();
    });
    if (!visited) return tl::unexpected(visited.error());

    for (WeakCandidate& candidate : weak) progress.weak_items.push_back(std::move(candidate.item));
    return progress;
}

}  // namespace velmarin::native
