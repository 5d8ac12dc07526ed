#pragma once
// PassiveNotifier: passive learning's one door to the notification centre. It registers the card
// category (buttons "Quên" and "Nhớ", the learner's dismissal reported), asks for and checks the
// permission, replaces the pending card notifications with up to 64 new ones spread over the daily
// window of the passive settings, builds each card's content (with its cached picture), and, as the
// centre's delegate, answers presentation and the learner's responses: a tap on a card or on the daily
// reminder is announced in-process (tapItemKeyNotification); a rating chosen on a card is reviewed in
// the vault at once and handed on (recordRating, then onRate).
//
// Requests: "passive-<i>" for the i-th moment (0…63) in the category "PASSIVE_CARD", thread "passive",
// user info "itemKey", "expression", "level" and "fireIndex" = i; a one-off calendar trigger on the
// moment's local date and time. Cards cycle in due order: with fewer cards than moments the order
// repeats, with more only the first 64 are used. A reschedule made after the first moments of the
// schedule before it have passed goes on with the card that schedule would have shown next (when the
// deck still holds it), so the cycle moves on however often the schedule is made again.
// The daily reminder is not a card request: reschedule and cancel remove every pending request but
// the reminder's, so a reschedule never leaves the learner without it.
// Reschedules and cancels run one at a time, the latest winning: a call that is overtaken by a later
// one stops, and the later one starts by removing the card requests, so two decks never mix.
// A rating is not lost when the process ends right after: the vault review and the review log share
// the response's moment and id (the vault keeps a copy of the log until the server has it), and the centre counts the response as handled only once didReceive
// (which stores the log through recordRating) has returned; a response handed over again after a
// restart queues its log under the same id, so it is queued once.
// A rating answers for every notification of its card: answered() finds the card a response is of
// and removes the card's pending requests and those of them on screen. The closed application's
// responder answers through it too, so both leave the centre alike.
// Logs (category "passive", debug): "notifier: authStatus=<n>", "notifier: <n> cards, <m> times".
// Thread safety: the awaited members are main-actor tasks that do their work on the background pool;
// cancel() and the delegate members from any thread; `authorized` is atomic; the handlers are set
// before responses arrive and are guarded by a mutex.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "models/Card.h"
#include "passive/CardNotifications.h"
#include "system/notifications/UserNotificationCenter.h"

namespace velmarin {

class PassiveNotifier final : public CardNotifications,
                              public platform::UserNotificationDelegate,
                              public std::enable_shared_from_this<PassiveNotifier> {
public:
    static constexpr const char* categoryId = "PASSIVE_CARD";
    static constexpr const char* actionGood = "PASSIVE_GOOD";
    static constexpr const char* actionAgain = "PASSIVE_AGAIN";
    static constexpr const char* threadId = "passive";
    static constexpr const char* requestPrefix = "passive-";
    // Posted on the default in-process centre when the learner opens a card (user info {"itemKey"}) or
    // the daily reminder (no user info).
    static constexpr const char* tapItemKeyNotification = "VelmarinPassiveCardTapped";
    static constexpr std::int64_t kRequestLimit = 64;

    // A notifier over `center`: installs itself as its delegate and registers the card category.
    static std::shared_ptr<PassiveNotifier> make(std::shared_ptr<platform::UserNotificationCenter> center);

    bool authorized() const { return authorized_.load(); }
    void setOnRate(RateHandler handler) override;
    void setRecordRating(RecordRating handler) override;

    runtime::Task<bool> requestAuthorization() override;
    runtime::Task<bool> refreshAuthorization();
    runtime::Task<void> reschedule(DueQueue deck, PassiveConfig config) override;
    void cancel() override;

    static platform::NotificationContent content(const Card& card, const PassiveConfig& config);
    // The item key of the card `response` rates (none for another action, another request or odd user
    // info), after removing that card's pending requests and their notifications on screen.
    static std::optional<std::string> answered(platform::UserNotificationCenter& center,
                                               const platform::NotificationResponse& response);

    platform::PresentationOptions willPresent(const platform::NotificationRequest& request) override;
    void didReceive(platform::UserNotificationCenter& center, const platform::NotificationResponse& response) override;

private:
    explicit PassiveNotifier(std::shared_ptr<platform::UserNotificationCenter> center) : center_(std::move(center)) {}

    bool readAuthorization();
    void rescheduleNow(const DueQueue& deck, const PassiveConfig& config, std::uint64_t generation, runtime::WallTime now);
    void removeCardRequests();

    // Constant after construction.
    const std::shared_ptr<platform::UserNotificationCenter> center_;
    std::atomic<bool> authorized_{false};
    // The latest reschedule or cancel; an older one that sees a newer number stops.
    std::atomic<std::uint64_t> generation_{0};
    std::mutex rescheduling_;  // held by one reschedule or cancel at a time
    mutable std::mutex handlersMutex_;
    RateHandler onRate_;          // Guarded by handlersMutex_.
    RecordRating recordRating_;   // Guarded by handlersMutex_.
};

// The card a response rebuilds from its user information: the item key's kind (its first non-empty
// piece between colons, "vocab" when none or not a kind), "expression" (else the key), "level" (else
// "N5"), and the memory of a card never reviewed, due at `now`.
Card cardFromUserInfo(const std::string& itemKey, const nlohmann::json& userInfo, runtime::WallTime now);

}  // namespace velmarin
