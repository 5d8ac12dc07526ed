#pragma once
// RateCardIntent: the rating buttons of the medium due-card widget. Run in the extension's process,
// it queues the rating for the application (which applies it when it next becomes active), moves the
// card to the back of the snapshot so the widget goes on to the next card, and has the due-card
// timelines built again. A rating outside 1 to 4 does nothing. The key is not looked up: a rating for
// a card the snapshot does not hold is still queued, and the snapshot stays as it was. From the command
// line, values that could never be applied (a key that is no "<vocab|kanji|grammar>:<key>", a rating
// outside 1 to 4) are refused before anything is queued (invalid()).
// perform() answers the empty result and never throws; file failures are absorbed (and logged) by the
// queue and the snapshot.
// Thread safety: perform() from any thread; its file work blocks until done.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "models/Rating.h"
#include "system/intents/Intent.h"

namespace velmarin {

struct RateCardIntent {
    static constexpr std::string_view name = "RateCardIntent";
    static constexpr std::string_view title = "Đánh giá thẻ";
    static constexpr bool openAppWhenRun = false;

    std::string itemKey;     // "Item key"
    std::int64_t rating = 0;  // "Rating": a Rating's number; other values are kept but not acted on

    RateCardIntent() = default;
    RateCardIntent(std::string itemKey, Rating rating);

    static std::vector<intents::IntentParameter> parameters();
    static RateCardIntent fromParameters(const intents::ParameterValues& values);
    static std::optional<std::string> invalid(const intents::ParameterValues& values);
    intents::ParameterValues parameterValues() const;
    intents::IntentResult perform() const;
};

}  // namespace velmarin
