#pragma once
// PassiveConfig: the learner's choices for passive learning (card notifications spread over a daily
// window): on or off, the spacing, the window's hours, the daily maximum and what a card's
// notification shows. A plain value compared field by field; it enforces no invariant (the
// schedule decides what a degenerate value means).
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

    friend bool operator==(const PassiveConfig&, const PassiveConfig&) = default;

    nlohmann::json toJson() const;
    // None when the object does not decode (see above); a legacy interval whose seconds do not fit
    // in 64 bits does not decode either.
    static std::optional<PassiveConfig> fromJson(const nlohmann::json& object);
};

}  // namespace velmarin
