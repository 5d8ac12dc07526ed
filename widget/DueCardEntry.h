#pragma once
// DueCardEntry: one moment of the due-card widget's timeline: from `date` on, it shows `card`, or its
// empty state when there is none. Thread safety: a plain value.

#include <optional>

#include "models/Card.h"
#include "runtime/Clock.h"

namespace velmarin {

struct DueCardEntry {
    runtime::WallTime date{};
    std::optional<Card> card{};
};

}  // namespace velmarin
