#pragma once
// FsrsNextState: the answer of one FSRS scheduling step, from the stateless step or a vault review.
// JSON keys "stability", "difficulty", "interval_days", "fsrs_state", all required when read.
// Thread safety: a plain value.

#include <cstdint>

#include <nlohmann/json_fwd.hpp>

namespace velmarin {

struct FsrsNextState {
    double stability = 0;         // days
    double difficulty = 0;        // 1 to 10
    std::int64_t intervalDays = 0;  // 1 to 36500
    std::int64_t fsrsState = 0;     // 2 after "again", else 1

    friend bool operator==(const FsrsNextState&, const FsrsNextState&) = default;
};

void to_json(nlohmann::json& json, const FsrsNextState& state);
void from_json(const nlohmann::json& json, FsrsNextState& state);

}  // namespace velmarin
