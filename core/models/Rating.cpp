/*
 * Maps grades to and from their integers and case names, gives their Vietnamese button labels and
 * interval texts, and writes and reads a grade as its integer in JSON.
 */
#include "models/Rating.h"

#include <nlohmann/json.hpp>

#include "models/JsonFields.h"

namespace velmarin {

std::optional<Rating> ratingFromRaw(std::int64_t raw) {
    if (raw < 1 || raw > 4) return std::nullopt;
    return static_cast<Rating>(raw);
}

std::string_view label(Rating rating) {
    switch (rating) {
    case Rating::again: return "Quên";
    case Rating::hard: return "Khó";
    case Rating::good: return "Nhớ";
    case Rating::easy: return "Dễ";
    }
    return "";
}

std::string_view caseName(Rating rating) {
    switch (rating) {
    case Rating::again: return "again";
    case Rating::hard: return "hard";
    case Rating::good: return "good";
    case Rating::easy: return "easy";
    }
    return "";
}

std::optional<Rating> ratingFromCaseName(std::string_view name) {
    for (Rating rating : kAllRatings)
        if (caseName(rating) == name) return rating;
    return std::nullopt;
}

std::string formatInterval(std::int64_t days) {
    if (days < 1) return "< 1 ngày";
    if (days == 1) return "1 ngày";
    if (days <= 29) return std::to_string(days) + " ngày";
    // Division drops the remainder: 45 days gives "1 tháng", 364 gives "12 tháng", and 365 gives
    // "1 năm".
    if (days <= 364) return std::to_string(days / 30) + " tháng";
    return std::to_string(days / 365) + " năm";
}

void to_json(nlohmann::json& json, Rating rating) { json = rawValue(rating); }
void to_json(nlohmann::ordered_json& json, Rating rating) { json = rawValue(rating); }

void from_json(const nlohmann::json& json, Rating& rating) {
    auto raw = json_fields::asInt64(json, "rating");
    auto known = ratingFromRaw(raw);
    // asInt64 uses the whole rule, so 3.0 reads as 3 and 2.5 already fails there; a whole number
    // outside 1 to 4, such as 7, fails here with a worded error.
    if (!known) throw JsonDecodingError("rating " + std::to_string(raw) + " is not between 1 and 4");
    rating = *known;
}

}  // namespace velmarin
