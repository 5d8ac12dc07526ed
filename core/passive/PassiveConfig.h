#pragma once
// PassiveConfig: the learner's choices for passive learning (card notifications spread over a daily
// window): on or off, the spacing, the window's hours, the daily maximum and what a card's
// notification shows. A plain value compared field by field; it enforces no invariant (the
// schedule decides what a degenerate value means).
//
// Stored values are read into the ranges the settings screen offers (inRange): whatever the stored
// object holds, the notifications get a working schedule.
//
// JSON form: one object whose keys are the field names; the writer always writes all eight. The
// reader takes each key as optional (absent and null alike), knows the legacy key "intervalMinutes"
// (used only when "intervalSeconds" is absent) and ignores unknown keys; a value of the wrong JSON
// type (a string for a Boolean, a fraction for an integer) fails the whole object.
// Thread safety: a value.

#include <cstdint>
#include <optional>

#include <nlohmann/json_fwd.hpp>

namespace velmarin {

struct PassiveConfig {
    bool enabled = true;
    std::int64_t intervalSeconds = 900;
    std::int64_t startHour = 8;
    std::int64_t endHour = 22;
    bool includeHanViet = true;
    bool includeExample = false;
    bool soundEnabled = false;
    std::int64_t dailyCap = 40;

    // The settings screen's ranges: an interval of 10 s to 2 h, window hours 0 to 23, 10 to 200 cards a day.
    static constexpr std::int64_t kShortestInterval = 10, kLongestInterval = 7200;
    static constexpr std::int64_t kLastHour = 23;
    static constexpr std::int64_t kFewestCards = 10, kMostCards = 200;

    friend bool operator==(const PassiveConfig&, const PassiveConfig&) = default;

    // Each number within its range, else its default; the two hours as a pair, since a window whose
    // start is not before its end holds no moment: then the default window.
    PassiveConfig inRange() const;

    nlohmann::json toJson() const;
    // None when the object does not decode (see above); a legacy interval whose seconds do not fit
    // in 64 bits does not decode either.
    static std::optional<PassiveConfig> fromJson(const nlohmann::json& object);
};

}  // namespace velmarin
