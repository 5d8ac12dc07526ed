#pragma once
// SyncedStateJson: the state text that velmarin_vault_apply accepts, read strictly.
// An object with the members stability, difficulty (numbers), fsrs_state, reps, lapses (integers),
// due_unix, updated_unix (numbers) and last_review_unix (number or null, may be missing), in any
// order, unknown members ignored, and optionally wins_same_time (a boolean); or the same eight
// values as an array in that order.
// Rejected: a known member given twice, a missing required member, a wrong type, a fraction or
// exponent in an integer, a negative count, a stability or difficulty beyond single precision,
// anything but white space after the value.
// Thread safety: a pure function.

#include <optional>
#include <string_view>

#include "data/Vault.h"

namespace velmarin::native {

std::optional<SyncedState> parse_synced_state(std::string_view text);

}  // namespace velmarin::native
