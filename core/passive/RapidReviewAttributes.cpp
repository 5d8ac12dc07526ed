/*
 * Converts the live activity's fixed attributes and its changing content state to and from JSON
 * objects. Decoding turns a missing key, a wrong JSON type or an impossible count into a "parse"
 * failure rather than an exception, so the widget can refuse the value and draw nothing.
 */
#include "passive/RapidReviewAttributes.h"

#include <nlohmann/json.hpp>

#include "models/JsonFields.h"

namespace velmarin {


nlohmann::json RapidReviewAttributes::ContentState::toJson() const {
    return nlohmann::json{{"expression", expression}, {"reading", reading}, {"meaning", meaning}, {"index", index},
                {"total", total},           {"marked", marked},   {"paused", paused}};
}

Expected<RapidReviewAttributes::ContentState> RapidReviewAttributes::ContentState::fromJson(const nlohmann::json& object) {
    try {
        // The require helpers throw JsonDecodingError, caught below, so the first bad key ends
        // decoding.
        json_fields::requireObject(object);
        ContentState state{json_fields::requireString(object, "expression"), json_fields::requireString(object, "reading"),
                           json_fields::requireString(object, "meaning"),    json_fields::requireInt64(object, "index"),
                           json_fields::requireInt64(object, "total"),       json_fields::requireInt64(object, "marked"),
                           json_fields::requireBool(object, "paused")};
        if (state.total < 0 || state.marked < 0 || state.index < 0) return fail("parse", "a count is negative");
        // With total 0 any non-negative index passes; with total 5 only indexes 0 to 4 do.
        if (state.total > 0 && state.index >= state.total) return fail("parse", "the index is past the total");
        return state;
    } catch (const JsonDecodingError& error) {
        return fail("parse", error.what());
    }
}

// Holds only the deck title; the content state travels separately.
nlohmann::json RapidReviewAttributes::toJson() const { return nlohmann::json{{"deckTitle", deckTitle}}; }

Expected<RapidReviewAttributes> RapidReviewAttributes::fromJson(const nlohmann::json& object) {
    try {
        json_fields::requireObject(object);
        return RapidReviewAttributes{json_fields::requireString(object, "deckTitle")};
    } catch (const JsonDecodingError& error) {
        return fail("parse", error.what());
    }
}

}  // namespace velmarin
