/*
 * Implements the rating intent. parameters(), fromParameters() and parameterValues() map its two
 * fields to named values, invalid() vets command-line values, and perform() queues the rating,
 * moves the card to the back and reloads the due-card timelines.
 */
#include "RateCardIntent.h"

#include <algorithm>

#include "DueCardWidget.h"
#include "models/CardKind.h"
#include "models/ItemKey.h"
#include "models/CurrentTime.h"
#include "passive/PassiveSnapshot.h"
#include "passive/WidgetReviewQueue.h"
#include "system/UnicodeText.h"
#include "system/widgets/TimelineReloads.h"

namespace velmarin {

// Stores the Rating as its raw number, matching the integer parameter.
RateCardIntent::RateCardIntent(std::string key, Rating grade) : itemKey(std::move(key)), rating(rawValue(grade)) {}

std::vector<intents::IntentParameter> RateCardIntent::parameters() {
    return {{"itemKey", "Item key", intents::ParameterType::text}, {"rating", "Rating", intents::ParameterType::integer}};
}

RateCardIntent RateCardIntent::fromParameters(const intents::ParameterValues& values) {
    RateCardIntent intent;
    intent.itemKey = std::get<std::string>(values.at("itemKey"));
    intent.rating = std::get<std::int64_t>(values.at("rating"));
    return intent;
}

std::optional<std::string> RateCardIntent::invalid(const intents::ParameterValues& values) {
    const auto& key = std::get<std::string>(values.at("itemKey"));
    // A key is refused when it does not split, when its type names no card kind, or when it holds
    // a control byte (below 0x20, or 0x7f).
    const auto parts = splitItemKey(key);
    // A control byte would split or cut the queue's line where the key is logged.
    if (!parts || !cardKindFromRaw(parts->type) ||
        std::any_of(key.begin(), key.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }))
        return "itemKey \"" + platform::cutForMessage(key) + "\" không phải khoá thẻ (vocab:…, kanji:… hoặc grammar:…)";
    const std::int64_t rating = std::get<std::int64_t>(values.at("rating"));
    // For example, 0 or 5 gets this message; 1 through 4 pass.
    if (!ratingFromRaw(rating)) return "rating " + std::to_string(rating) + " phải từ 1 (Quên) đến 4 (Dễ)";
    return std::nullopt;
}

intents::ParameterValues RateCardIntent::parameterValues() const { return {{"itemKey", itemKey}, {"rating", rating}}; }

intents::IntentResult RateCardIntent::perform() const {
    // For example, a rating of 0 or 5 returns the empty result with nothing queued, moved or
    // reloaded.
    if (rating < 1) return {};
    if (rating > 4) return {};
    // The rating is the learner's whose snapshot showed the card, whoever signs in next.
    WidgetReviewQueue::append(WidgetReview{itemKey, rating, currentWallTime(), PassiveSnapshot::readContents().account});
    // The queue comes first, then the reorder, then the reload, so the rebuilt timeline sees the
    // moved card.
    PassiveSnapshot::moveToBack(itemKey);
    widgets::TimelineReloads::reloadTimelines(std::string(DueCardWidget::kind));
    return {};
}

}  // namespace velmarin
