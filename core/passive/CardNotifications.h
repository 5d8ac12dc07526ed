#pragma once
// CardNotifications: what the passive manager asks of the card notifier. The notifier is the one
// implementation in the program; the manager holds this interface so that its own tests run on a
// recording one.
//   setRecordRating(handler)    the handler stores the review log of a rating chosen on a card
//                               notification (item key, rating, the moment the vault recorded, an id
//                               that is the same when the response is handled again) and returns once
//                               it is stored; it throws when it cannot, and the response is then
//                               handled again later. Called on the thread that handles the response.
//   setOnRate(handler)          after the log is stored: the handler is called with the item key and
//                               the rating, on the same thread
//   requestAuthorization()      asks once for permission; the answer is whether it was granted
//   reschedule(deck, config)    replaces the pending card requests with those of `deck` under `config`
//                               (an empty deck or a disabled config leaves none)
//   cancel()                    removes every pending card request
// The daily reminder is not a card request: neither reschedule nor cancel removes it.
// Thread safety: main actor only, except the rate handler as said above.

#include <functional>
#include <string>

#include "models/Rating.h"
#include "passive/PassiveConfig.h"
#include "runtime/Task.h"
#include "scheduling/DueQueue.h"

namespace velmarin {

class CardNotifications {
public:
    using RateHandler = std::function<void(const std::string& itemKey, Rating rating)>;
    using RecordRating = std::function<void(const std::string& itemKey, Rating rating, runtime::WallTime at,
                                            const std::string& logId)>;

    virtual ~CardNotifications() = default;

    virtual void setRecordRating(RecordRating handler) = 0;
    virtual void setOnRate(RateHandler handler) = 0;
    virtual runtime::Task<bool> requestAuthorization() = 0;
    virtual runtime::Task<void> reschedule(DueQueue deck, PassiveConfig config) = 0;
    virtual void cancel() = 0;
};

}  // namespace velmarin
