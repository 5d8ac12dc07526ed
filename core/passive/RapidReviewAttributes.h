#pragma once
// RapidReviewAttributes: what the rapid-review live activity carries between the application, which
// fills it, and the widget extension, which draws it. The attributes (the deck title) are fixed for
// the life of one activity; the content state changes with every shown card, mark and pause.
// Both travel as JSON objects with the keys below; decoding requires every key with its own JSON type,
// and refuses negative counts and an index past the total, which no run can produce (a hand-edited
// file is not drawn).
// Thread safety: values.

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "system/Error.h"

namespace velmarin {

struct RapidReviewAttributes {
    // The attributes type's name among live activities.
    static constexpr std::string_view kType = "RapidReviewAttributes";

    struct ContentState {
        std::string expression;
        std::string reading;
        std::string meaning;
        std::int64_t index = 0;  // 0-based position of the shown card
        std::int64_t total = 0;
        std::int64_t marked = 0;
        bool paused = false;

        friend bool operator==(const ContentState&, const ContentState&) = default;
        nlohmann::json toJson() const;
        static Expected<ContentState> fromJson(const nlohmann::json& object);
    };

    std::string deckTitle;

    friend bool operator==(const RapidReviewAttributes&, const RapidReviewAttributes&) = default;
    nlohmann::json toJson() const;
    static Expected<RapidReviewAttributes> fromJson(const nlohmann::json& object);
};

}  // namespace velmarin
