#include "passive/QueuedRatingResponder.h"

#include <nlohmann/json.hpp>

#include "models/Rating.h"
#include "passive/PassiveNotifier.h"
#include "passive/PassiveSnapshot.h"
#include "passive/WidgetReviewQueue.h"
#include "system/Log.h"

namespace velmarin {

platform::PresentationOptions QueuedRatingResponder::willPresent(const platform::NotificationRequest&) {
    return {.banner = true, .list = true, .sound = true, .badge = false};
}

void QueuedRatingResponder::didReceive(platform::UserNotificationCenter& center, const platform::NotificationResponse& response) {
    const std::string& action = response.actionIdentifier;
    if (action == platform::kDefaultActionIdentifier) {
        if (openApplication_) openApplication_();
        return;
    }
    if (action != PassiveNotifier::actionGood && action != PassiveNotifier::actionAgain) return;  // closed
    const nlohmann::json& info = response.request.content.userInfo;
    const auto key = info.is_object() ? info.find("itemKey") : info.end();
    if (key == info.end() || !key->is_string()) return;
    const std::string itemKey = key->get<std::string>();

    std::vector<std::string> sameCard;
    for (const auto& pending : center.pendingRequests()) {
        const auto& other = pending.content.userInfo;
        const auto otherKey = other.is_object() ? other.find("itemKey") : other.end();
        if (otherKey != other.end() && otherKey->is_string() && otherKey->get<std::string>() == itemKey)
            sameCard.push_back(pending.identifier);
    }
    if (!sameCard.empty()) center.removePending(sameCard);

    const Rating rating = action == PassiveNotifier::actionGood ? Rating::good : Rating::again;
    WidgetReviewQueue::append({.itemKey = itemKey,
                               .rating = static_cast<std::int64_t>(rating),
                               .at = response.date,
                               .account = PassiveSnapshot::readContents().account});
    platform::Log::info("passive", "a rating of " + itemKey + " given while Velmarin was closed waits in the widget queue");
}

}  // namespace velmarin
