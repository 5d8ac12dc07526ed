#include "RateCardIntent.h"

#include "DueCardWidget.h"
#include "models/CurrentTime.h"
#include "passive/PassiveSnapshot.h"
#include "passive/WidgetReviewQueue.h"
#include "system/widgets/TimelineReloads.h"

namespace velmarin {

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

intents::ParameterValues RateCardIntent::parameterValues() const { return {{"itemKey", itemKey}, {"rating", rating}}; }

intents::IntentResult RateCardIntent::perform() const {
    if (rating < 1) return {};
    if (rating > 4) return {};
    // The rating is the learner's whose snapshot showed the card, whoever signs in next.
    WidgetReviewQueue::append(WidgetReview{itemKey, rating, currentWallTime(), PassiveSnapshot::readContents().account});
    PassiveSnapshot::moveToBack(itemKey);
    widgets::TimelineReloads::reloadTimelines(std::string(DueCardWidget::kind));
    return {};
}

}  // namespace velmarin
