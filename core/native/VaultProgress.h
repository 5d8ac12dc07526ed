#pragma once
// VaultProgress: the progress figures the native core counts over every vault row, as it answers them:
// totals, counts by memory state and learned items by level, the due forecast by day (one more day than
// the day starts it was given) and the weak items (rows with a lapse, weakest first).
// JSON form: {"total","learned","due_now","by_state":[[state, count], …],
// "learned_by_level":[[level, count], …],"due_forecast":[count, …],"weak_items":[<due-list element>, …]}.
// Thread safety: a plain value.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "native/VaultItemState.h"

namespace velmarin {

struct VaultProgress {
    std::int64_t total = 0;
    std::int64_t learned = 0;
    std::int64_t dueNow = 0;
    std::map<std::int64_t, std::int64_t> byState;
    std::map<std::string, std::int64_t> learnedByLevel;
    std::vector<std::int64_t> dueForecast;
    std::vector<VaultItemState> weakItems;

    friend bool operator==(const VaultProgress&, const VaultProgress&) = default;
};

void from_json(const nlohmann::json& json, VaultProgress& progress);

}  // namespace velmarin
