#pragma once
// AnswerData: the data objects of the answers, written into an envelope with their keys in the
// interface's order: FsrsNextState, VaultItemState, the progress figures and ConjugationResult.
// Thread safety: pure functions.

#include <optional>

#include "corpus/Conjugator.h"
#include "data/Vault.h"
#include "data/VaultProgress.h"
#include "ffi/JsonWriter.h"
#include "scheduler/Fsrs.h"

namespace velmarin::native {

// {"stability","difficulty","interval_days","fsrs_state"}, the two floats in single precision.
void write_next_state(JsonWriter& out, const FsrsResult& result);

// One element of the due listing. Stability and difficulty are 0 for a row with no last review;
// the row's id, note, source sentence and origin are not part of it.
void write_item_state(JsonWriter& out, const VaultItemView& item);

// {"total","learned","due_now","by_state","learned_by_level","due_forecast","weak_items"}: by_state
// [state, count] pairs by state ascending, learned_by_level [level, count] pairs by level text in
// byte order, each weak item an element of the due listing.
void write_progress(JsonWriter& out, const VaultProgress& progress);

// {"group","forms":[{"name","expression","reading"}, ...]}, or null when the verb has no forms.
void write_conjugation(JsonWriter& out, const std::optional<ConjugationResult>& result);

}  // namespace velmarin::native
