#include "ffi/AnswerData.h"

namespace velmarin::native {
namespace {

void optional_string(JsonWriter& out, const std::optional<std::string_view>& text) {
    if (text) out.string(*text); else out.null();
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

void write_item_state(JsonWriter& out, const VaultItemView& item) {
    out.begin_object()
        .key("item_type").string(item.item_type)
        .key("item_key").string(item.item_key)
        .key("term_display").string(item.term_display);
    optional_string(out.key("reading"), item.reading);
    optional_string(out.key("han_viet"), item.han_viet);
    optional_string(out.key("meaning_vi"), item.meaning_vi);
    out.key("level").string(item.level)
        .key("stability").single(item.memory ? item.memory->stability : 0.0f)
        .key("difficulty").single(item.memory ? item.memory->difficulty : 0.0f)
        .key("reps").integer(item.repetition_count)
        .key("lapses").integer(item.lapses)
        .key("fsrs_state").unsigned_integer(item.fsrs_state)
        .key("due_unix").number(unix_seconds(item.next_review))
        .key("last_review_unix");
    if (item.last_review) out.number(unix_seconds(*item.last_review)); else out.null();
    out.end_object();
}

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
