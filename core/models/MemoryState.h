#pragma once
// MemoryState: a card's FSRS memory. A card never reviewed has zeros, is due at once and has no last
// review; the scheduling step sets fsrsState 2 after "again" and 1 otherwise.
// JSON keys are the field names; "lastReview" is left out when absent. Dates follow the date
// strategy of the coder in use (JsonCoder).
// Thread safety: a plain value.

#include <cstdint>
#include <optional>

#include <nlohmann/json_fwd.hpp>

#include "runtime/Clock.h"

namespace velmarin {

using runtime::WallTime;

struct MemoryState {
    double stability = 0;   // days
    double difficulty = 0;
    std::int64_t reps = 0;
    std::int64_t lapses = 0;
    std::int64_t fsrsState = 0;
    WallTime due{};
    std::optional<WallTime> lastReview;

    // The memory of a card whose source holds no state for it, due at `now`.
    static MemoryState newState(WallTime now);
    // The same, due at currentWallTime().
    static MemoryState newState();

    friend bool operator==(const MemoryState&, const MemoryState&) = default;
};

void to_json(nlohmann::json& json, const MemoryState& memory);
void to_json(nlohmann::ordered_json& json, const MemoryState& memory);
void from_json(const nlohmann::json& json, MemoryState& memory);

}  // namespace velmarin
