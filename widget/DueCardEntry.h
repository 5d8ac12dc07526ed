#pragma once
// DueCardEntry: one moment of the due-card widget's timeline: from `date` on, it shows `card`, or its
// empty state when there is none, and how many ratings given in widgets wait for an account that is
// not signed in (heldRatings). Thread safety: a plain value.

#include <cstdint>
#include <optional>

#include "models/Card.h"
#include "runtime/Clock.h"

namespace velmarin {

struct DueCardEntry {
    runtime::WallTime date{};
    std::optional<Card> card{};
    std::int64_t heldRatings = 0;
};

}  // namespace velmarin
