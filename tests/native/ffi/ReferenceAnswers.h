/*
 * Builds the expected answer strings for the interface tests from core results. Each data object
 * is an ordered_json tree, so members print in insertion order. success_text or failure_text wraps
 * it in a success/data/error envelope and dumps it. Floats pass through single_precision so the
 * tree prints the float's shortest decimal. envelope_text turns a failed dump into a short
 * fallback envelope. due_listing_text joins item rows as text rather than building one tree for
 * the whole listing.
 */
#pragma once
// The answers as the core wrote them before JsonWriter: every envelope and data object built as an
// nlohmann ordered_json tree and dumped. Kept here only as the reference the byte-equality tests
// hold JsonWriter to; the library itself no longer uses it.

#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "corpus/Conjugator.h"
#include "data/Vault.h"
#include "scheduler/Fsrs.h"

namespace velmarin::testing::reference {

using Json = nlohmann::ordered_json;

// The float's shortest decimal, read back as a double, which the tree then prints.
inline Json single_precision(float value) {
    // JSON has no NaN or infinity, so non-finite floats become null.
    if (!std::isfinite(value)) return nullptr;
    char text[32];
    // to_chars with no format writes the shortest text that reads back as the same float, for
    // example 2.3065f gives "2.3065". Reading that text as a double keeps the short decimal, where
    // a plain cast would print 2.306499958....
    const auto written = std::to_chars(text, text + sizeof text, value);
    double widened = 0;
    std::from_chars(text, written.ptr, widened);
    return widened;
}

inline std::string fallback_text(std::string_view writer_message) {
    // The replace handler swaps invalid UTF-8 in the message for a replacement character instead
    // of throwing again. The fallback envelope has no data member.
    const std::string message = Json(std::string(writer_message)).dump(-1, ' ', false, Json::error_handler_t::replace);
    return "{\"success\":false,\"error\":" + message + "}";
}

inline std::string envelope_text(const Json& envelope) {
    try {
        // dump throws a type_error when a string in the tree is not valid UTF-8. The catch answers
        // a failure envelope carrying the library's message.
        return envelope.dump();
    } catch (const nlohmann::json::exception& e) {
        return fallback_text(e.what());
    }
}

// The success, data, error order comes from ordered_json's insertion order, which the
// byte-equality tests rely on.
inline std::string success_text(Json data) {
    Json envelope;
    envelope["success"] = true;
    envelope["data"] = std::move(data);
    envelope["error"] = nullptr;
    return envelope_text(envelope);
}

inline std::string failure_text(std::string_view message) {
    Json envelope;
    envelope["success"] = false;
    envelope["data"] = nullptr;
    envelope["error"] = std::string(message);
    return envelope_text(envelope);
}

inline Json next_state_json(const native::FsrsResult& result) {
    Json data;
    data["stability"] = single_precision(result.stability);
    data["difficulty"] = single_precision(result.difficulty);
    data["interval_days"] = result.interval_days;
    data["fsrs_state"] = result.fsrs_state;
    return data;
}

inline Json optional_text_json(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

inline Json item_state_json(const native::VaultItem& item) {
    Json data;
    data["item_type"] = item.item_type;
    data["item_key"] = item.item_key;
    data["term_display"] = item.term_display;
    data["reading"] = optional_text_json(item.reading);
    data["han_viet"] = optional_text_json(item.han_viet);
    data["meaning_vi"] = optional_text_json(item.meaning_vi);
    data["level"] = item.level;
    // An item without memory prints 0.0 for stability and difficulty rather than null.
    data["stability"] = single_precision(item.memory ? item.memory->stability : 0.0f);
    data["difficulty"] = single_precision(item.memory ? item.memory->difficulty : 0.0f);
    data["reps"] = item.repetition_count;
    data["lapses"] = item.lapses;
    data["fsrs_state"] = item.fsrs_state;
    data["due_unix"] = native::unix_seconds(item.next_review);
    // An item that was never reviewed prints null for last_review_unix.
    data["last_review_unix"] = item.last_review ? Json(native::unix_seconds(*item.last_review)) : Json(nullptr);
    return data;
}

// The due listing wrote its rows one by one into the answer.
inline std::string due_listing_text(const std::vector<native::VaultItem>& items) {
    // Rows are dumped separately and joined with commas. An empty list gives "data":[].
    std::string text = R"({"success":true,"data":[)";
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0) text += ',';
        text += item_state_json(items[i]).dump();
    }
    return text + R"(],"error":null})";
}

inline Json conjugation_json(const std::optional<native::ConjugationResult>& result) {
    // An empty result gives data null rather than an empty forms array.
    if (!result) return nullptr;
    Json forms = Json::array();
    for (const auto& form : result->forms) {
        Json entry;
        entry["name"] = form.name;
        entry["expression"] = form.expression;
        entry["reading"] = form.reading;
        forms.push_back(std::move(entry));
    }
    Json data;
    data["group"] = native::group_name(result->group);
    data["forms"] = std::move(forms);
    return data;
}

}  // namespace velmarin::testing::reference
