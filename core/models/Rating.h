#pragma once
// Rating: the grade a learner gives a card. The integers 1 to 4 are also the grade numbers of the
// native core's interface and of the widget-rating queue; the sync log carries the case names.
// Thread safety: plain values and pure functions.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace velmarin {

enum class Rating : std::int64_t { again = 1, hard = 2, good = 3, easy = 4 };

// The four grades in the order of the rating bar and of the digit keys 1 to 4.
inline constexpr std::array<Rating, 4> kAllRatings{Rating::again, Rating::hard, Rating::good, Rating::easy};

constexpr std::int64_t rawValue(Rating rating) { return static_cast<std::int64_t>(rating); }
// 1 to 4 give a grade; every other integer gives none.
std::optional<Rating> ratingFromRaw(std::int64_t raw);
// The Vietnamese title under the grade button: "Quên", "Khó", "Nhớ", "Dễ".
std::string_view label(Rating rating);
// The case name ("again", "hard", "good", "easy") that the sync log sends.
std::string_view caseName(Rating rating);
std::optional<Rating> ratingFromCaseName(std::string_view name);

// The short interval text under a grade button: "< 1 ngày", "1 ngày", "n ngày" up to 29 days, whole
// months (days / 30) up to 364 days, else whole years (days / 365).
std::string formatInterval(std::int64_t days);

// JSON form: the raw integer; any other value fails the decode.
void to_json(nlohmann::json& json, Rating rating);
void to_json(nlohmann::ordered_json& json, Rating rating);
void from_json(const nlohmann::json& json, Rating& rating);

}  // namespace velmarin
