/*
 * Reads a synced scheduling state from JSON text, either an object with eight named members and an
 * optional "wins_same_time" or an eight-element array in kMembers order. The parse callback first
 * rejects repeated known keys at the top level, then pointers to the found values are gathered in
 * kMembers order, and from_values checks each one's type and range and turns the times into
 * DateTime values. Every failure, malformed text included, gives an empty optional instead of an
 * exception.
 */
#include "ffi/SyncedStateJson.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include <nlohmann/json.hpp>

namespace velmarin::native {
namespace {

using nlohmann::json;

// The index of each name is also its position in the array form and in the pointer array
// from_values reads; index 6, last_review_unix, is the only one allowed to be missing.
constexpr std::array<const char*, 8> kMembers = {"stability", "difficulty", "fsrs_state", "reps",
                                                 "lapses",    "due_unix",   "last_review_unix", "updated_unix"};
constexpr const char* kWinsSameTime = "wins_same_time";

// Accepts integers and fractions alike, but no string or bool.
std::optional<double> number(const json& value) {
    if (!value.is_number()) return {};
    const double d = value.get<double>();
    if (!std::isfinite(d)) return {};
    return d;
}

// The scheduling step works in single precision: a value past its range would become infinity.
std::optional<double> single_range(const json& value) {
    auto d = number(value);
    // A stability of 1e39 is rejected here, being past float's largest value of about 3.4e38.
    if (!d || std::fabs(*d) > double(std::numeric_limits<float>::max())) return {};
    return d;
}

// A JSON integer (no fraction, no exponent) that fits a signed 64-bit integer.
std::optional<int64_t> integer(const json& value) {
    // The unsigned test comes first because the reader keeps a non-negative integer as unsigned:
    // 9223372036854775808 is then refused, not wrapped. A value with a fraction such as 3.0 is not
    // an integer at all.
    if (value.is_number_unsigned()) {
        const auto u = value.get<uint64_t>();
        if (u > uint64_t(std::numeric_limits<int64_t>::max())) return {};
        return int64_t(u);
    }
    if (value.is_number_integer()) return value.get<int64_t>();
    return {};
}

// A count cannot be negative; wrapping it would store a nonsense count.
std::optional<int64_t> count(const json& value) {
    auto i = integer(value);
    if (!i || *i < 0) return {};
    return i;
}

// Every entry but v[6] must point at a value; v[6] may be a null pointer (member missing) or a
// JSON null, and either leaves last_review unset.
std::optional<SyncedState> from_values(const std::array<const json*, 8>& v) {
    auto stability = single_range(*v[0]);
    auto difficulty = single_range(*v[1]);
    auto fsrs_state = integer(*v[2]);
    auto reps = count(*v[3]);
    auto lapses = count(*v[4]);
    auto due = number(*v[5]);
    auto updated = number(*v[7]);
    if (!stability || !difficulty || !fsrs_state || !reps || !lapses || !due || !updated) return {};
    SyncedState state;
    state.stability = *stability;
    state.difficulty = *difficulty;
    state.fsrs_state = *fsrs_state;
    state.reps = *reps;
    state.lapses = *lapses;
    state.due = datetime_from_unix(*due);
    state.updated = datetime_from_unix(*updated);
    if (v[6] && !v[6]->is_null()) {
        auto last = number(*v[6]);
        if (!last) return {};
        state.last_review = datetime_from_unix(*last);
    }
    return state;
}

}  // namespace

std::optional<SyncedState> parse_synced_state(std::string_view text) {
    // The reader keeps the last of two equal keys; count the known ones at the top level instead.
    std::array<int, kMembers.size()> seen{};
    int seenWins = 0;
    bool duplicate = false;
    // Depth 1 sees only the top-level object's keys, so a nested key of the same name is not
    // counted. Returning true keeps every value.
    auto watch = [&](int depth, json::parse_event_t event, json& parsed) {
        if (event == json::parse_event_t::key && depth == 1) {
            for (size_t k = 0; k < kMembers.size(); ++k) {
                if (parsed == kMembers[k] && ++seen[k] > 1) duplicate = true;
            }
            if (parsed == kWinsSameTime && ++seenWins > 1) duplicate = true;
        }
        return true;
    };
    // With exceptions off, text that is not JSON comes back as a discarded value.
    const json value = json::parse(text.begin(), text.end(), watch, /*allow_exceptions=*/false);
    if (value.is_discarded() || duplicate) return {};

    std::array<const json*, 8> values{};
    if (value.is_object()) {
        for (size_t k = 0; k < kMembers.size(); ++k) {
            auto found = value.find(kMembers[k]);
            if (found != value.end()) values[k] = &*found;
        }
        for (size_t k = 0; k < kMembers.size(); ++k) {
            if (!values[k] && k != 6) return {};  // last_review_unix alone may be missing
        }
        // A present "wins_same_time" must be a boolean; only the object form can carry it.
        if (auto wins = value.find(kWinsSameTime); wins != value.end()) {
            if (!wins->is_boolean()) return {};
            auto state = from_values(values);
            if (state) state->wins_same_time = wins->get<bool>();
            return state;
        }
    } else if (value.is_array() && value.size() == kMembers.size()) {
        // Array elements are always present, so no pointer stays null; element 6 may still be JSON
        // null.
        for (size_t k = 0; k < kMembers.size(); ++k) values[k] = &value[k];
    } else {
        return {};
    }
    return from_values(values);
}

}  // namespace velmarin::native
