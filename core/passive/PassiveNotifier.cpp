/*
 * Schedules card notifications on a user notification centre and, as the centre's delegate,
 * handles the learner's answers to them. reschedule() and cancel() bump generation_ on the
 * caller's thread and do their work on the background pool under the rescheduling_ lock; a job
 * whose generation is no longer current stops. rescheduleNow() clears the card requests, then
 * pairs each schedule time with a card, resuming at the card the old schedule would have shown
 * next. didReceive() turns a rating action into a vault review, then calls the record and rate
 * handlers, which are set under handlersMutex_.
 */
#include "passive/PassiveNotifier.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "models/CurrentTime.h"
#include "models/JLPTLevel.h"
#include "native/NativeCore.h"
#include "passive/PassiveSchedule.h"
#include "passive/PassiveSnapshot.h"
#include "passive/ReviewReminder.h"
#include "system/Calendar.h"
#include "system/Log.h"
#include "system/notifications/NotificationCenter.h"

namespace velmarin {

namespace {

constexpr const char* kPassiveNotifierLog = "passive";
constexpr const char* kBodySeparator = " · ";

std::vector<platform::NotificationCategory> cardCategories() {
    return {{PassiveNotifier::categoryId, {{PassiveNotifier::actionAgain, "Quên"}, {PassiveNotifier::actionGood, "Nhớ"}}, true}};
}

}  // namespace

// Built behind shared_ptr because reschedule, cancel and the authorization calls capture
// shared_from_this(). The delegate is set before the categories that carry the rating actions.
std::shared_ptr<PassiveNotifier> PassiveNotifier::make(std::shared_ptr<platform::UserNotificationCenter> center) {
    auto made = std::shared_ptr<PassiveNotifier>(new PassiveNotifier(center));
    center->setDelegate(made);
    center->setCategories(cardCategories());
    return made;
}

void PassiveNotifier::setOnRate(RateHandler handler) {
    // Both handlers are read by didReceive on the response thread, hence the lock here and there.
    std::lock_guard lock(handlersMutex_);
    onRate_ = std::move(handler);
}

void PassiveNotifier::setRecordRating(RecordRating handler) {
    std::lock_guard lock(handlersMutex_);
    recordRating_ = std::move(handler);
}

bool PassiveNotifier::readAuthorization() {
    const platform::AuthorizationStatus status = center_->authorizationStatus();
    platform::Log::debug(kPassiveNotifierLog, "notifier: authStatus=" + std::to_string(static_cast<long>(status)));
    // Only the authorized status counts; any other status leaves authorized_ false.
    authorized_ = status == platform::AuthorizationStatus::authorized;
    return authorized_;
}

runtime::Task<bool> PassiveNotifier::requestAuthorization() {
    auto request = runtime::onBackground([self = shared_from_this()] {
        auto answer = self->center_->requestAuthorization({.alert = true, .sound = true, .badge = true});
        // A failed request counts as refused.
        self->authorized_ = answer && *answer;
        return self->authorized_.load();
    });
    const bool granted = co_await request;
    co_return granted;
}

runtime::Task<bool> PassiveNotifier::refreshAuthorization() {
    auto read = runtime::onBackground([self = shared_from_this()] { return self->readAuthorization(); });
    const bool authorized = co_await read;
    co_return authorized;
}

runtime::Task<void> PassiveNotifier::reschedule(DueQueue deck, PassiveConfig config) {
    // The generation is taken before the job is queued, so a later call supersedes this one even
    // before it runs. The time is also fixed at the call.
    const std::uint64_t generation = ++generation_;
    auto work = runtime::onBackground([self = shared_from_this(), deck = std::move(deck), config, generation,
                                       now = currentWallTime()] { self->rescheduleNow(deck, config, generation, now); });
    co_await work;
}

void PassiveNotifier::cancel() {
    const std::uint64_t generation = ++generation_;
    // Queued without waiting, so cancel() returns before anything is removed.
    runtime::BackgroundPool::shared().submit([self = shared_from_this(), generation] {
        std::lock_guard lock(self->rescheduling_);
        // A later reschedule removes the card requests itself before adding its own.
        if (generation != self->generation_.load()) return;
        self->removeCardRequests();
    });
}

void PassiveNotifier::removeCardRequests() {
    auto centre = center_;
    std::vector<std::string> cards;
    for (const auto& request : centre->pendingRequests())
        if (request.identifier != ReviewReminder::requestId) cards.push_back(request.identifier);
    if (!cards.empty()) centre->removePending(cards);
}

namespace {
// The card the pending schedule shows next, once its first moments have passed (their requests are no
// longer pending); none while its first moment is still to come.
std::optional<std::string> nextScheduledCard(const std::vector<platform::NotificationRequest>& pending) {
    // first holds the lowest fireIndex seen; with pending indexes 3, 4 and 5, the card of index 3
    // is next.
    std::optional<std::int64_t> first;
    std::optional<std::string> card;
    for (const auto& request : pending) {
        const nlohmann::json& info = request.content.userInfo;
        if (!request.identifier.starts_with(PassiveNotifier::requestPrefix) || !info.is_object()) continue;
        const auto index = info.find("fireIndex");
        const auto key = info.find("itemKey");
        if (index == info.end() || !index->is_number_integer() || key == info.end() || !key->is_string()) continue;
        // An equal index keeps the request seen first.
        if (first && index->get<std::int64_t>() >= *first) continue;
        first = index->get<std::int64_t>();
        card = key->get<std::string>();
    }
    // Index 0 still pending means nothing has fired yet, so the new schedule starts from the top.
    if (!first || *first == 0) return std::nullopt;
    return card;
}
}  // namespace

void PassiveNotifier::rescheduleNow(const DueQueue& deck, const PassiveConfig& config, std::uint64_t generation,
                                    runtime::WallTime now) {
    std::lock_guard lock(rescheduling_);
    const auto overtaken = [&] { return generation != generation_.load(); };
    if (overtaken()) return;
    // Read before the removal below, which would leave nothing to read.
    const std::optional<std::string> next = nextScheduledCard(center_->pendingRequests());
    removeCardRequests();
    // Checked after the removal, so turning passive learning off or losing permission clears the
    // schedule.
    if (!config.enabled || !readAuthorization()) return;
    const platform::Calendar calendar = platform::Calendar::current();
    const auto times = PassiveSchedule::times(config, now, kRequestLimit, calendar);
    auto cards = deck.ordered(now);
    platform::Log::debug(kPassiveNotifierLog, "notifier: " + std::to_string(cards.size()) + " cards, " + std::to_string(times.size()) + " times");
    if (times.empty() || cards.empty()) return;
    // Trimmed before the rotation, so a next card beyond the first kRequestLimit is not found and
    // the order starts at the front.
    if (cards.size() > std::size_t(kRequestLimit)) cards.resize(std::size_t(kRequestLimit));
    // Reschedules come as often as the moments (a background refresh after each): begun again from the
    // first due card each time, the learner would see that one card only.
    if (next) {
        const auto resume = std::find_if(cards.begin(), cards.end(), [&](const Card& card) { return card.itemKey == *next; });
        // With cards A, B, C, D and C next, the order becomes C, D, A, B; an unknown card leaves
        // the order as it was.
        std::rotate(cards.begin(), resume == cards.end() ? cards.begin() : resume, cards.end());
    }
    auto centre = center_;
    for (std::size_t i = 0; i < times.size(); ++i) {
        // Checked for each request, so a newer reschedule or cancel stops this loop between adds.
        if (overtaken()) return;
        // Cards repeat when times outnumber them: five times over A and B give A, B, A, B, A.
        platform::NotificationContent body = content(cards[i % cards.size()], config);
        // Read back by nextScheduledCard on the next reschedule.
        body.userInfo["fireIndex"] = static_cast<std::int64_t>(i);
        const platform::DateComponents at = calendar.components(times[i]);
        platform::NotificationRequest request;
        // Identifiers depend only on the position, so the next schedule reuses them after removing
        // these.
        request.identifier = requestPrefix + std::to_string(i);
        request.content = std::move(body);
        request.trigger = {int(at.date.year()), int(unsigned(at.date.month())), int(unsigned(at.date.day())), at.hour, at.minute,
                           at.second, false};
        // A refused moment is skipped; the others still go in.
        (void)centre->add(std::move(request));
    }
}

platform::NotificationContent PassiveNotifier::content(const Card& card, const PassiveConfig& config) {
    std::vector<std::string> parts;
    // Empty parts are skipped and the rest are joined by the separator: reading "r" and meaning
    // "m" give "r · m".
    if (!card.reading.empty()) parts.push_back(card.reading);
    if (config.includeHanViet && card.hanViet && !card.hanViet->empty()) parts.push_back(*card.hanViet);
    if (!card.meaning.empty()) parts.push_back(card.meaning);
    if (config.includeExample && card.exampleJa && !card.exampleJa->empty()) parts.push_back(*card.exampleJa);
    std::string body;
    for (const auto& part : parts) body += (body.empty() ? "" : kBodySeparator) + part;

    platform::NotificationContent content;
    content.title = card.expression;
    content.body = std::move(body);
    content.categoryIdentifier = categoryId;
    content.threadIdentifier = threadId;
    content.sound = config.soundEnabled;
    // didReceive and cardFromUserInfo read these keys back.
    content.userInfo = {{"itemKey", card.itemKey}, {"expression", card.expression}, {"level", card.level}};
    if (auto picture = PassiveSnapshot::imageFileURL(card)) {
        std::error_code error;
        // Attached only when the file exists; an error while checking counts as no file.
        if (std::filesystem::is_regular_file(*picture, error)) content.attachments.push_back({card.itemKey, *picture});
    }
    return content;
}

platform::PresentationOptions PassiveNotifier::willPresent(const platform::NotificationRequest&) {
    return {.banner = true, .list = true, .sound = true, .badge = false};  // every notification, never the badge
}

Card cardFromUserInfo(const std::string& itemKey, const nlohmann::json& userInfo, runtime::WallTime now) {
    // The kind is the first non-empty text before a colon: "kanji:abc" gives "kanji" and ":x:y"
    // gives "x". "" and "::" keep "vocab", and a key with no colon is taken whole.
    std::string kindName = "vocab";
    for (std::size_t start = 0; start <= itemKey.size();) {
        const std::size_t colon = std::min(itemKey.find(':', start), itemKey.size());
        if (colon > start) {
            kindName = itemKey.substr(start, colon - start);
            break;
        }
        start = colon + 1;
    }
    const auto text = [&](const char* key, const std::string& otherwise) {
        const auto it = userInfo.is_object() ? userInfo.find(key) : userInfo.end();
        return it != userInfo.end() && it->is_string() ? it->get<std::string>() : otherwise;
    };
    Card card;
    card.itemKey = itemKey;
    card.kind = cardKindFromRaw(kindName).value_or(CardKind::vocab);
    // A value that is missing or not a string falls back to the item key, and the level to the
    // default level.
    card.expression = text("expression", itemKey);
    card.level = text("level", levelText(kDefaultJLPTLevel));
    // Reading, meaning and the rest stay empty, and memory starts new at the answer's moment.
    card.memory = MemoryState::newState(now);
    return card;
}

namespace {
std::optional<std::string> itemKeyOf(const nlohmann::json& userInfo) {
    const auto key = userInfo.is_object() ? userInfo.find("itemKey") : userInfo.end();
    if (key == userInfo.end() || !key->is_string()) return std::nullopt;
    return key->get<std::string>();
}
}  // namespace

std::optional<std::string> PassiveNotifier::answered(platform::UserNotificationCenter& center,
                                                     const platform::NotificationResponse& response) {
    if (response.actionIdentifier != actionGood && response.actionIdentifier != actionAgain) return std::nullopt;
    const std::optional<std::string> itemKey = itemKeyOf(response.request.content.userInfo);
    if (!itemKey) return std::nullopt;
    std::vector<std::string> sameCard;
    // Pending and delivered requests with the same item key are removed, so an answered card is
    // not shown again from this schedule.
    for (const auto& pending : center.pendingRequests())
        if (itemKeyOf(pending.content.userInfo) == itemKey) sameCard.push_back(pending.identifier);
    if (!sameCard.empty()) {
        center.removePending(sameCard);
        center.removeDelivered(sameCard);
    }
    return itemKey;
}

void PassiveNotifier::didReceive(platform::UserNotificationCenter& center, const platform::NotificationResponse& response) {
    auto& notices = platform::NotificationCenter::defaultCenter();
    // A tap on the daily reminder posts the tap notification with no item key.
    if (response.request.identifier == ReviewReminder::requestId) {
        notices.post(tapItemKeyNotification);
        return;
    }
    const nlohmann::json& info = response.request.content.userInfo;
    const std::optional<std::string> key = itemKeyOf(info);
    if (!key) return;
    const std::string& itemKey = *key;

    if (response.actionIdentifier != actionGood && response.actionIdentifier != actionAgain) {
        // Only a tap on the notification itself opens the card; any other non-rating action is
        // dropped.
        if (response.actionIdentifier == platform::kDefaultActionIdentifier) notices.post(tapItemKeyNotification, {{"itemKey", itemKey}});
        return;  // the dismiss action: nothing to do
    }
    // Its result is not needed, because the item key is already known.
    answered(center, response);
    const Rating rating = response.actionIdentifier == actionGood ? Rating::good : Rating::again;

    // The response's own moment, so a response handed over again reviews and logs the same instant.
    const runtime::WallTime at = response.date != runtime::WallTime{} ? response.date : currentWallTime();
    const Card card = cardFromUserInfo(itemKey, info, at);
    // The log waits in the vault with the review until the server has taken it.
    if (auto reviewed = NativeCore::vaultReview(card, rating, at, response.id); !reviewed)
        platform::Log::debug(kPassiveNotifierLog, "notifier: vault review of " + itemKey + " failed: " + reviewed.error().message);

    // Handlers are copied under the lock and called outside it, so no lock is held while they run.
    // A failed vault review above is only logged and does not stop them.
    RecordRating record;
    RateHandler onRate;
    {
        std::lock_guard lock(handlersMutex_);
        record = recordRating_;
        onRate = onRate_;
    }
    // If record throws, onRate is skipped and the exception leaves didReceive; a repeat of the
    // response reuses its id and moment.
    if (record) record(itemKey, rating, at, response.id);
    if (onRate) onRate(itemKey, rating);
}

}  // namespace velmarin
