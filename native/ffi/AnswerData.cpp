/*
 * Writes each answer's data object into a JsonWriter, key after key, with nothing built ahead. A
 * due listing row and a held weak item go through the one template write_item_fields, so both
 * types must offer the same members under the same names. Every string() call may throw
 * InvalidUtf8, and nothing here catches it: it reaches whoever builds the envelope.
 */
#include "ffi/AnswerData.h"

namespace velmarin::native {
namespace {

// The key is written before this call, so the member is always present, as a string or as null.
template <class Text>
void optional_string(JsonWriter& out, const std::optional<Text>& text) {
    if (text) out.string(*text); else out.null();
}

// A row read in place and a row held (a weak item) are written alike.
template <class Item>
void write_item_fields(JsonWriter& out, const Item& item) {
    out.begin_object()
        .key("item_type").string(item.item_type)
        .key("item_key").string(item.item_key)
        .key("term_display").string(item.term_display);
    optional_string(out.key("reading"), item.reading);
    optional_string(out.key("han_viet"), item.han_viet);
    optional_string(out.key("meaning_vi"), item.meaning_vi);
    // A row with no memory gives 0 for stability and difficulty, not null. The due time goes
    // through number(), so a whole second prints as, say, "1700000000.0".
    out.key("level").string(item.level)
        .key("stability").single(item.memory ? item.memory->stability : 0.0f)
        .key("difficulty").single(item.memory ? item.memory->difficulty : 0.0f)
        .key("reps").integer(item.repetition_count)
        .key("lapses").integer(item.lapses)
        .key("fsrs_state").unsigned_integer(item.fsrs_state)
        .key("due_unix").number(unix_seconds(item.next_review))
        .key("last_review_unix");
    // A row never reviewed carries null here rather than a time.
    if (item.last_review) out.number(unix_seconds(*item.last_review)); else out.null();
    out.end_object();
}

}  // namespace

void write_next_state(JsonWriter& out, const FsrsResult& result) {
    out.begin_object()
        .key("stability").single(result.stability)
        .key("difficulty").single(result.difficulty)
        .key("interval_days").unsigned_integer(result.interval_days)
        .key("fsrs_state").unsigned_integer(result.fsrs_state)
        .end_object();
}

void write_item_state(JsonWriter& out, const VaultItemView& item) { write_item_fields(out, item); }

void write_progress(JsonWriter& out, const VaultProgress& progress) {
    out.begin_object()
        .key("total").integer(progress.total)
        .key("learned").integer(progress.learned)
        .key("due_now").integer(progress.due_now)
        .key("by_state").begin_array();
    // Each state is an [state, count] pair, in the map's order, so by ascending state.
    for (const auto& [state, count] : progress.by_state) out.begin_array().integer(state).integer(count).end_array();
    // A level is stored text and may hold any character: it is written as a string, never as a key.
    out.end_array().key("learned_by_level").begin_array();
    for (const auto& [level, count] : progress.learned_by_level) out.begin_array().string(level).integer(count).end_array();
    out.end_array().key("due_forecast").begin_array();
    // One integer per day: index 0 holds overdue rows and those before the first day start, the
    // last index every row from the last start on.
    for (int64_t count : progress.due_forecast) out.integer(count);
    out.end_array().key("weak_items").begin_array();
    // The weak items keep the order the progress walk left them in, most lapses first.
    for (const VaultItem& item : progress.weak_items) write_item_fields(out, item);
    out.end_array().end_object();
}

// An empty result becomes a bare null in place of the object, so the "forms" array is never empty
// for a present result.
void write_conjugation(JsonWriter& out, const std::optional<ConjugationResult>& result) {
    if (!result) {
        out.null();
        return;
    }
    out.begin_object().key("group").string(group_name(result->group)).key("forms").begin_array();
    for (const ConjugatedForm& form : result->forms) {
        out.begin_object()
            .key("name").string(form.name)
            .key("expression").string(form.expression)
            .key("reading").string(form.reading)
            .end_object();
    }
    out.end_array().end_object();
}

}  // namespace velmarin::native
